/*
 * Gives SQLite a LIKE that ignores case for letters beyond ASCII, two collations, and the keys
 * that order names and compare groups. A LIKE call compiles its pattern into a Padrao, which
 * SQLite keeps with the statement; each row's raw bytes then pass a cheap one-byte test before the
 * text is folded and matched. Folding writes to a buffer shared by all calls on a thread, so a
 * folded text must be used before the next one is made. The PTBR collation compares the same sort
 * keys that chaveOrdem returns, so both give one order. The version text written for the keys is
 * read back by a pattern that must change with it.
 */
#include "sqlitefuncoes.h"

#include <QChar>
#include <QRegularExpression>
#include <QString>
#include <QVersionNumber>

#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/uversion.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

// Reads one character and moves p past it; the caller must ensure p < fim. Malformed input gives
// U+FFFD, and a byte that fails as a continuation is left for the next call, so a letter after a
// cut sequence is not lost. Example: C3 A9 gives 0x03 << 6 | 0x29 = 0xE9, "é".
char32_t decodificar(const unsigned char *&p, const unsigned char *fim)
{
    const unsigned c = *p++;
    if (c < 0x80)
        return c;
    int seguintes;
    char32_t valor;
    if ((c & 0xE0) == 0xC0) {
        seguintes = 1;
        valor = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        seguintes = 2;
        valor = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        seguintes = 3;
        valor = c & 0x07;
    } else {
        return 0xFFFD;
    }
    for (int i = 0; i < seguintes; ++i) {
        if (p >= fim || (*p & 0xC0) != 0x80)
            return 0xFFFD;
        valor = (valor << 6) | (*p++ & 0x3F);
    }
    return valor;
}

// Folds one character to exactly one character, so "ß" stays itself and does not become "ss". Both
// pattern and text go through this rule, which is what makes their folded forms comparable.
inline char32_t dobrarLetra(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return QChar::toCaseFolded(c);
}


// Writes one to four bytes with no terminator and returns the position after them; the caller
// provides the room. U+00E9 becomes C3 A9.
char *codificar(char32_t c, char *saida)
{
    if (c < 0x80) {
        *saida++ = char(c);
    } else if (c < 0x800) {
        *saida++ = char(0xC0 | (c >> 6));
        *saida++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *saida++ = char(0xE0 | (c >> 12));
        *saida++ = char(0x80 | ((c >> 6) & 0x3F));
        *saida++ = char(0x80 | (c & 0x3F));
    } else {
        *saida++ = char(0xF0 | (c >> 18));
        *saida++ = char(0x80 | ((c >> 12) & 0x3F));
        *saida++ = char(0x80 | ((c >> 6) & 0x3F));
        *saida++ = char(0x80 | (c & 0x3F));
    }
    return saida;
}

void codificar(char32_t c, std::string &saida)
{
    char bytes[4];
    saida.append(bytes, size_t(codificar(c, bytes) - bytes));
}

const std::array<char, 128> Minusculas = [] {
    std::array<char, 128> tabela{};
    for (int i = 0; i < 128; ++i)
        tabela[size_t(i)] = char((i >= 'A' && i <= 'Z') ? i + 32 : i);
    return tabela;
}();

// Case-folds UTF-8 text into a buffer kept between calls: this runs once per row of a search.
std::string_view dobrar(const unsigned char *texto, int tamanho)
{
    // The returned view points into this buffer: the next call on the same thread overwrites it
    // and may move it. It grows to the longest text seen and never shrinks.
    thread_local std::vector<char> buffer;
    // The worst case is a stray byte that is no UTF-8: it becomes U+FFFD, three bytes for one.
    const size_t preciso = size_t(tamanho) * 3 + 4;
    if (buffer.size() < preciso)
        buffer.resize(preciso);
    char *saida = buffer.data();
    const unsigned char *p = texto;
    const unsigned char *fim = texto + tamanho;
    while (p < fim) {
        // Eight ASCII bytes at a time: each of "A" to "Z" gains the 0x20 bit.
        if (fim - p >= 8) {
            std::uint64_t bytes;
            std::memcpy(&bytes, p, 8);
            // A set high bit in any of the eight bytes means a non-ASCII character, so the block
            // falls through to the one-character path below and the fast path is tried again after
            // it.
            if ((bytes & 0x8080808080808080u) == 0) {
                // The sums leave a high bit that tells the range: "A" 0x41 + 0x3F = 0x80 sets it,
                // "Z" 0x5A + 0x25 = 0x7F does not, "[" 0x5B + 0x25 = 0x80 does. Shifted right by
                // two, the surviving 0x80 is the 0x20 that makes a capital small. Bytes are below
                // 0x80 here, so no sum carries into its neighbour.
                const std::uint64_t desdeA = bytes + 0x3F3F3F3F3F3F3F3Fu;
                const std::uint64_t depoisDeZ = bytes + 0x2525252525252525u;
                bytes |= (desdeA & ~depoisDeZ & 0x8080808080808080u) >> 2;
                std::memcpy(saida, &bytes, 8);
                saida += 8;
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            *saida++ = Minusculas[c];
            ++p;
        } else {
            saida = codificar(dobrarLetra(decodificar(p, fim)), saida);
        }
    }
    return {buffer.data(), size_t(saida - buffer.data())};
}

// Both wildcards lie above 0x1FFFFF, the largest value decodificar can return, so a letter or an
// escaped "%" is never taken for one.
constexpr char32_t Qualquer = 0xFFFFFFFF; // "%"
constexpr char32_t Um = 0xFFFFFFFE;       // "_"

// A pattern ready for matching. With temUm set the match walks simbolos; without it, trechos is
// used and holds at least one piece, possibly empty.
struct Padrao
{
    // Zero when the statement gives no ESCAPE. Kept so that a cached pattern is reused only under
    // the same escape character.
    char32_t escape = 0;
    std::vector<char32_t> simbolos;   // folded letters and the two wildcards
    bool temUm = false;
    // Ends in the escape character with nothing after it: as in SQLite's own LIKE, nothing matches.
    bool escapeNoFim = false;
    std::vector<std::string> trechos; // without "_": the literal runs between the "%"
    // An ASCII byte that every matching text holds, in one of its two cases (0: none). Only "ſ" and
    // the Kelvin sign fold into ASCII ("s", "k"), so no other letter can come from a longer sequence.
    char prefiltro = 0;
    char prefiltroMaiusculo = 0;
};

// Letters from the most to the least common in Portuguese names (less "s" and "k"): the rarest of a
// pattern's letters rules out the most rows.
constexpr std::string_view Frequentes = "aeoirnlumdtcbgvpfhjqzxyw";

// Picks the rarest usable letter and its capital. For "%maria%" the ranks are m 9, a 1, r 5 and i
// 4, so the test looks for "m" or "M". A pattern with no usable letter leaves prefiltro at 0 and
// filters nothing.
void escolherPrefiltro(Padrao &padrao)
{
    size_t melhor = 0;
    for (char32_t s : padrao.simbolos) {
        if (s >= 0x80 || s == 's' || s == 'k')
            continue;
        // Digits and punctuation are not in the list and get the top rank, 24, the same as "w". On
        // a tie the first one found stays.
        const size_t posicao = Frequentes.find(char(s));
        const size_t raridade = posicao == std::string_view::npos ? Frequentes.size() : posicao + 1;
        if (raridade > melhor) {
            melhor = raridade;
            padrao.prefiltro = char(s);
        }
    }
    if (padrao.prefiltro >= 'a' && padrao.prefiltro <= 'z')
        padrao.prefiltroMaiusculo = char(padrao.prefiltro - 32);
}

// Looks at the raw text, before folding. False is final; true only says that the full match must
// run.
bool podeCasar(const Padrao &padrao, const unsigned char *texto, int tamanho)
{
    if (!padrao.prefiltro)
        return true;
    return std::memchr(texto, padrao.prefiltro, size_t(tamanho))
           || (padrao.prefiltroMaiusculo && std::memchr(texto, padrao.prefiltroMaiusculo, size_t(tamanho)));
}

Padrao compilar(const unsigned char *texto, int tamanho, char32_t escape)
{
    Padrao padrao;
    padrao.escape = escape;
    const unsigned char *p = texto;
    const unsigned char *fim = texto + tamanho;
    while (p < fim) {
        char32_t c = decodificar(p, fim);
        // The escape is tested before the wildcards, so an escaped "%" or "_" enters simbolos as a
        // plain character.
        if (escape && c == escape) {
            if (p == fim) {
                padrao.escapeNoFim = true;
                return padrao;
            }
            padrao.simbolos.push_back(dobrarLetra(decodificar(p, fim)));
        } else if (c == '%') {
            // Neighbouring "%" collapse into one, since they match the same texts.
            if (padrao.simbolos.empty() || padrao.simbolos.back() != Qualquer)
                padrao.simbolos.push_back(Qualquer);
        } else if (c == '_') {
            padrao.simbolos.push_back(Um);
            padrao.temUm = true;
        } else {
            padrao.simbolos.push_back(dobrarLetra(c));
        }
    }
    escolherPrefiltro(padrao);
    // Splits at each "%", giving one piece more than there are "%": "%ana%" gives "", "ana", ""
    // and "ana" gives just "ana". An empty first or last piece means that end of the text is free.
    if (!padrao.temUm) {
        padrao.trechos.emplace_back();
        for (char32_t s : padrao.simbolos) {
            if (s == Qualquer)
                padrao.trechos.emplace_back();
            else
                codificar(s, padrao.trechos.back());
        }
    }
    return padrao;
}

// The first piece must start the text, the last must end it, and those between are taken at their
// earliest place in order, which leaves the most text for the rest. Comparing bytes is enough
// because both sides are folded UTF-8.
bool casaTrechos(const Padrao &padrao, std::string_view t)
{
    const auto &trechos = padrao.trechos;
    const size_t ultimo = trechos.size() - 1;
    if (ultimo == 0)
        return t == trechos[0];
    if (!t.starts_with(trechos[0]))
        return false;
    // The start is cut off before the end is tested, so the two cannot share letters: "ab%ba" does
    // not match "aba", as only "a" is left after "ab".
    t.remove_prefix(trechos[0].size());
    if (!t.ends_with(trechos[ultimo]))
        return false;
    t.remove_suffix(trechos[ultimo].size());
    for (size_t i = 1; i < ultimo; ++i) {
        const std::string &trecho = trechos[i];
        if (trecho.empty())
            continue;
        const size_t achado = t.find(trecho);
        if (achado == std::string_view::npos)
            return false;
        t.remove_prefix(achado + trecho.size());
    }
    return true;
}

// Matches character by character, decoding first so that "_" takes a whole "é" and not one of its
// two bytes.
bool casaSimbolos(const Padrao &padrao, std::string_view dobrado)
{
    std::vector<char32_t> texto;
    texto.reserve(dobrado.size());
    const auto *p = reinterpret_cast<const unsigned char *>(dobrado.data());
    const auto *fim = p + dobrado.size();
    while (p < fim)
        texto.push_back(decodificar(p, fim));

    const auto &s = padrao.simbolos;
    // estrela is the place of the last "%" and marca the text position where its run ends for now.
    // On a mismatch the run grows by one character and matching resumes after that "%". For "%a_"
    // on "banan", "an" at 1 leaves text over, so the run grows until "an" at 3 ends it.
    size_t i = 0, j = 0, estrela = size_t(-1), marca = 0;
    while (i < texto.size()) {
        if (j < s.size() && (s[j] == Um || s[j] == texto[i])) {
            ++i;
            ++j;
        } else if (j < s.size() && s[j] == Qualquer) {
            estrela = j++;
            marca = i;
        } else if (estrela != size_t(-1)) {
            j = estrela + 1;
            i = ++marca;
        } else {
            return false;
        }
    }
    // The text is used up; what remains of the pattern may only be "%", which matches nothing at
    // all.
    while (j < s.size() && s[j] == Qualquer)
        ++j;
    return j == s.size();
}

void apagarPadrao(void *p)
{
    delete static_cast<Padrao *>(p);
}

// SQLite turns "x LIKE y" into like(y, x), so the pattern is argument 0. A NULL argument returns
// without setting a result, which SQL sees as NULL.
void funcaoLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    char32_t escape = 0;
    if (argc == 3) {
        const auto *e = sqlite3_value_text(argv[2]);
        const int n = sqlite3_value_bytes(argv[2]);
        if (!e)
            return;
        const unsigned char *p = e;
        escape = n > 0 ? decodificar(p, e + n) : 0;
        // One decoded character must use up the whole argument; an empty or longer ESCAPE is an
        // error.
        if (n == 0 || p != e + n) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
    }
    const auto *padraoTexto = sqlite3_value_text(argv[0]);
    const int padraoTamanho = sqlite3_value_bytes(argv[0]);
    const auto *texto = sqlite3_value_text(argv[1]);
    const int tamanho = sqlite3_value_bytes(argv[1]);
    if (!padraoTexto || !texto)
        return;

    // The pattern is a constant of the statement: compile it once and keep it with the argument.
    auto *padrao = static_cast<Padrao *>(sqlite3_get_auxdata(ctx, 0));
    if (!padrao || padrao->escape != escape) {
        sqlite3_set_auxdata(ctx, 0, new Padrao(compilar(padraoTexto, padraoTamanho, escape)), apagarPadrao);
        // SQLite may discard the data at once and run apagarPadrao on it, so the pointer is asked
        // for again instead of keeping the one just passed in.
        padrao = static_cast<Padrao *>(sqlite3_get_auxdata(ctx, 0));
        if (!padrao) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
    }

    if (padrao->escapeNoFim || !podeCasar(*padrao, texto, tamanho)) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const std::string_view dobrado = dobrar(texto, tamanho);
    sqlite3_result_int(ctx, padrao->temUm ? casaSimbolos(*padrao, dobrado) : casaTrechos(*padrao, dobrado));
}

// Orders by folded code point, not by dictionary: "Ana" equals "ANA", and "z" comes before "é".
// When one text is the start of the other, the shorter comes first.
int comparaSemCaso(void *, int n1, const void *v1, int n2, const void *v2)
{
    const auto *p1 = static_cast<const unsigned char *>(v1);
    const auto *p2 = static_cast<const unsigned char *>(v2);
    const auto *f1 = p1 + n1;
    const auto *f2 = p2 + n2;
    while (p1 < f1 && p2 < f2) {
        const char32_t a = dobrarLetra(decodificar(p1, f1));
        const char32_t b = dobrarLetra(decodificar(p2, f2));
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (p1 < f1)
        return 1;
    return p2 < f2 ? -1 : 0;
}

int comparaPtBr(void *, int n1, const void *v1, int n2, const void *v2)
{
    const QByteArray a = Banco::chaveOrdem(QString::fromUtf8(static_cast<const char *>(v1), n1));
    const QByteArray b = Banco::chaveOrdem(QString::fromUtf8(static_cast<const char *>(v2), n2));
    return a < b ? -1 : (b < a ? 1 : 0);
}

// One collator per thread: ICU collators are not meant to be shared between threads.
UCollator *colacaoPtBr()
{
    struct Colacao
    {
        UCollator *c = nullptr;
        Colacao()
        {
            UErrorCode estado = U_ZERO_ERROR;
            c = ucol_open("pt_BR", &estado);
            if (U_FAILURE(estado))
                qFatal("ICU: no pt_BR collator (%s)", u_errorName(estado));
            // Secondary strength: accents count, letter case does not.
            ucol_setStrength(c, UCOL_SECONDARY);
        }
        ~Colacao() { ucol_close(c); }
    };
    thread_local Colacao colacao;
    return colacao.c;
}

} // namespace

namespace Banco {

// At secondary strength "Ana" and "ana" share one ICU key; the UTF-8 appended after it then puts
// "Ana" first, since 0x41 is below 0x61.
QByteArray chaveOrdem(QStringView nome)
{
    UCollator *c = colacaoPtBr();
    const auto *texto = reinterpret_cast<const UChar *>(nome.utf16());
    const int tamanho = int(nome.size());
    // A first guess that usually spares a second call. ICU returns the full size needed even when
    // the buffer is too small, and the key is then made again.
    QByteArray chave(tamanho * 4 + 16, Qt::Uninitialized);
    int preciso = ucol_getSortKey(c, texto, tamanho, reinterpret_cast<uint8_t *>(chave.data()), int(chave.size()));
    if (preciso > chave.size()) {
        chave.resize(preciso);
        preciso = ucol_getSortKey(c, texto, tamanho, reinterpret_cast<uint8_t *>(chave.data()), int(chave.size()));
    }
    // The ICU key ends in its only zero byte, so the name's own bytes after it only break ties.
    chave.resize(preciso);
    return chave + nome.toUtf8();
}

QString chaveGrupo(QStringView nome)
{
    // Only spaces at the end go: "FAMÍLIA  " and "família" share a key, " família" has another.
    QStringView aparado = nome;
    while (aparado.endsWith(u' '))
        aparado.chop(1);
    // Empty, never NULL: a contact without a group has its key too.
    const QString chave = aparado.toString().toCaseFolded();
    return chave.isNull() ? QStringLiteral("") : chave;
}

QString versaoChaves()
{
    UVersionInfo versao;
    ucol_getVersion(colacaoPtBr(), versao);
    char texto[U_MAX_VERSION_STRING_LENGTH];
    u_versionToString(versao, texto);
    const QChar::UnicodeVersion unicode = QChar::currentUnicodeVersion();
    // chavesAntigas parses this very shape, so the wording and its pattern must change together.
    // The Unicode part is the number of Qt's enum value, not a version as printed.
    return QStringLiteral("pt_BR %1; unicode %2; formato 1").arg(QString::fromLatin1(texto)).arg(int(unicode));
}

bool chavesAntigas(const QString &gravada)
{
    static const QRegularExpression forma(QStringLiteral("^pt_BR ([0-9.]+); unicode ([0-9]+); formato ([0-9]+)$"));
    const QRegularExpressionMatch nossa = forma.match(versaoChaves());
    const QRegularExpressionMatch dela = forma.match(gravada);
    if (!dela.hasMatch())
        return true;
    auto partes = [](const QRegularExpressionMatch &m) {
        // Compared in this order: format, collator version, Unicode tables. QVersionNumber
        // compares by parts, so 153.9 comes before 153.14. Equal versions are not older.
        return std::make_tuple(m.captured(3).toInt(), QVersionNumber::fromString(m.captured(1)), m.captured(2).toInt());
    };
    return partes(nossa) > partes(dela);
}

int registrarColacoes(sqlite3 *handle)
{
    int rc = sqlite3_create_collation_v2(handle, "PTBR", SQLITE_UTF8, nullptr, comparaPtBr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_collation_v2(handle, "SEMCASO", SQLITE_UTF8, nullptr, comparaSemCaso, nullptr);
    return rc;
}

// Both argument counts are replaced, as the form with ESCAPE calls the one with three. With like()
// replaced, SQLite no longer uses an index for a LIKE prefix.
int registrarLike(sqlite3 *handle)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_function_v2(handle, "like", 2, flags, nullptr, funcaoLike, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(handle, "like", 3, flags, nullptr, funcaoLike, nullptr, nullptr, nullptr);
    return rc;
}

} // namespace Banco

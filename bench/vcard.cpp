/*
 * Times the program's vCard export, reading and import against raw counterparts built on stdio and
 * SQLite, and supplies the export and import helpers that stop the run when a count is wrong.
 * benchVcard() seeds the contacts and exports them on both sides; the two files must be equal byte
 * for byte, and ours is then the input of every later step. Each import starts from an emptied
 * agenda, and a digest of the stored rows shows whether both importers left the same content.
 * Memory is measured before the timed imports, as freed memory would lower its figure.
 */
#include "contatos.h"
#include "semear.h"

#include "conexao.h"
#include "exportacaovcard.h"
#include "importacao.h"
#include "vcard.h"
#include "contatosexistentes.h"
#include "sqlitefuncoes.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>

#include <sqlite3.h>

#include <array>
#include <functional>
#include <cstring>
#include <string_view>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

void executar(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("%s: %s", sql, sqlite3_errmsg(db));
}

// Takes off blanks and no other white space. The result is a view into the caller's text, and is
// empty when the text is all blanks.
std::string_view aparado(std::string_view t)
{
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    return t;
}

// The raw writer of the same cards: the same properties of the same rows, trimmed, escaped and folded
// at 75 octets as a vCard 3.0 file asks, written in blocks.
class CartoesBrutos
{
public:
    // Opened in binary mode so that the CR LF pairs reach the file unchanged on every platform.
    explicit CartoesBrutos(const QString &caminho) : m_arquivo(std::fopen(caminho.toLocal8Bit().constData(), "wb"))
    {
        if (!m_arquivo)
            qFatal("cannot write %s", qPrintable(caminho));
    }
    // Writes what is left of the last block, so the file is complete once the object is gone.
    ~CartoesBrutos()
    {
        despejar();
        std::fclose(m_arquivo);
    }

    // The indices follow the select in ColunasCartao: 0 is the name, 2 the type, 15 the notes. The
    // views are read during the call and not kept.
    void cartao(const std::array<std::string_view, 16> &c)
    {
        m_bloco += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
        const std::string_view nome = aparado(c[0]);
        propriedade("FN:", nome);
        // Every type other than "f" or "F", an empty one included, is written as a company.
        if (aparado(c[2]) != "f" && aparado(c[2]) != "F") {
            m_bloco += "N:;;;;\r\n";
            propriedade("ORG:", nome);
            m_bloco += "X-ABShowAs:COMPANY\r\n";
        } else {
            // The last blank parts the surname from the rest: "Ana Lima Silva" gives "N:Silva;Ana
            // Lima;;;". A name of one word goes whole into the first part, as in "N:Ana;;;;".
            const size_t espaco = nome.rfind(' ');
            // An offset rather than a pointer, because the block may move in memory as it grows.
            const size_t inicio = m_bloco.size();
            m_bloco += "N:";
            escapar(espaco == std::string_view::npos ? nome : nome.substr(espaco + 1));
            m_bloco += ';';
            if (espaco != std::string_view::npos)
                escapar(nome.substr(0, espaco));
            m_bloco += ";;;";
            terminar(inicio);
        }
        seHouver("X-LUMARO-CPF:", c[3]);
        // The stored "1985/03/07 " is written as "BDAY:1985-03-07"; a text that fails the test
        // gives no line.
        if (diaGuardado(c[4])) {
            const std::string_view dia = aparado(c[4]);
            m_bloco += "BDAY:";
            m_bloco.append(dia.substr(0, 4)).append(1, '-').append(dia.substr(5, 2)).append(1, '-').append(dia.substr(8, 2));
            m_bloco += "\r\n";
        }
        // bairro, endereco, cidade, estado, tel (the postal code) and pais.
        const std::string_view endereco[] = {aparado(c[8]), aparado(c[9]), aparado(c[7]),
                                             aparado(c[6]), aparado(c[10]), aparado(c[5])};
        if (std::any_of(std::begin(endereco), std::end(endereco), [](std::string_view v) { return !v.empty(); })) {
            const size_t inicio = m_bloco.size();
            m_bloco += "ADR:";
            // A semicolon goes before each part, which leaves the first component of ADR, the post
            // office box, empty. It is added outside escapar(), which would put a backslash before
            // it.
            for (const std::string_view parte : endereco) {
                m_bloco += ';';
                escapar(parte);
            }
            terminar(inicio);
        }
        seHouver("TEL;TYPE=VOICE:", c[11]);
        seHouver("TEL;TYPE=CELL:", c[12]);
        seHouver("EMAIL;TYPE=INTERNET:", c[13]);
        seHouver("URL:", c[14]);
        seHouver("CATEGORIES:", c[1]);
        seHouver("NOTE:", c[15]);
        m_bloco += "END:VCARD\r\n";
        // Checked between cards, because terminar() needs the start of its line to be still in the
        // block. A block can therefore pass 64 KB by up to one card.
        if (m_bloco.size() > 64 * 1024)
            despejar();
    }

private:
    // Puts a backslash before backslashes, commas and semicolons, and turns a line break into a
    // backslash and an n: "Rua Lima, 10" gets one before its comma.
    void escapar(std::string_view v)
    {
        for (size_t i = 0; i < v.size(); ++i) {
            const char c = v[i];
            if (c == '\r' || c == '\n') {
                m_bloco += "\\n";
                // CR LF is one line break, so its LF is skipped; a lone CR or LF counts as one
                // too.
                if (c == '\r' && i + 1 < v.size() && v[i + 1] == '\n')
                    ++i;
            } else {
                if (c == '\\' || c == ',' || c == ';')
                    m_bloco += '\\';
                m_bloco += c;
            }
        }
    }
    // Ends the line that starts at `inicio`, folded into lines of 75 octets at most, never inside a
    // UTF-8 sequence, each one after the first led by a blank.
    void terminar(size_t inicio)
    {
        // The limit counts octets, not characters, and leaves out the line's CR LF.
        if (m_bloco.size() - inicio <= 75) {
            m_bloco += "\r\n";
            return;
        }
        // Copied out because the block is cut back to the start of the line and the folded form is
        // written in its place.
        const std::string linha = m_bloco.substr(inicio);
        m_bloco.resize(inicio);
        size_t de = 0;
        size_t maximo = 75;
        // A line of 160 plain letters is cut into 75, 74 and 11. While the loop runs, `corte`
        // stays inside the line, so reading linha[corte] is within bounds.
        while (linha.size() - de > maximo) {
            size_t corte = de + maximo;
            // A byte of the form 10xxxxxx continues a character, so the cut moves back to the byte
            // that begins it. At least one octet is taken each time, which lets the loop end even
            // on malformed text.
            while (corte > de + 1 && (static_cast<unsigned char>(linha[corte]) & 0xC0) == 0x80)
                --corte;
            m_bloco.append(linha, de, corte - de).append("\r\n ");
            de = corte;
            // The blank that leads a continued line counts towards its 75 octets.
            maximo = 74;
        }
        m_bloco.append(linha, de).append("\r\n");
    }
    // `cabeca` brings its parameters and colon and is written as it is; only the value is escaped,
    // but both count when the line is folded.
    void propriedade(const char *cabeca, std::string_view valor)
    {
        const size_t inicio = m_bloco.size();
        m_bloco += cabeca;
        escapar(valor);
        terminar(inicio);
    }
    // A stored text of a single blank is an empty field and gives no line. FN does not pass
    // through here, so it is written even when empty.
    void seHouver(const char *cabeca, std::string_view valor)
    {
        if (const std::string_view v = aparado(valor); !v.empty())
            propriedade(cabeca, v);
    }
    // An empty block is no error: zero octets asked for and zero written compare equal.
    void despejar()
    {
        if (std::fwrite(m_bloco.data(), 1, m_bloco.size(), m_arquivo) != m_bloco.size())
            qFatal("cannot write the raw cards");
        m_bloco.clear();
    }

    std::FILE *m_arquivo;
    // Holds the finished cards not yet in the file and the one being built.
    std::string m_bloco;
};

// The columns of a card, in the order CartoesBrutos::cartao() takes them.
const char *const ColunasCartao = "select nome, grupo, tipo, cpf, nascimento, pais, estado, cidade, bairro, endereco, tel,"
                                  " tel2, cel, email, site, adicionais from agenda order by ordem_nome, \"código\"";

void escreverBruto(sqlite3 *db, const QString &caminho)
{
    // Its destructor writes the last block on return, so that write is part of the measured time.
    CartoesBrutos cartoes(caminho);
    sqlite3_stmt *st = prepararBruto(db, ColunasCartao);
    std::array<std::string_view, 16> c;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // The views point at the current row's texts, which the next sqlite3_step() may release;
        // cartao() is done with them by then.
        for (int i = 0; i < 16; ++i)
            c[size_t(i)] = textoBruto(st, i);
        cartoes.cartao(c);
    }
    sqlite3_finalize(st);
}

// A property's value with its escapes undone.
std::string desescapado(std::string_view v)
{
    std::string t;
    t.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        // An escaped n in either case becomes a line feed, any other escaped character stands for
        // itself, and a backslash that ends the text is kept.
        if (v[i] == '\\' && i + 1 < v.size()) {
            ++i;
            t += v[i] == 'n' || v[i] == 'N' ? '\n' : v[i];
        } else {
            t += v[i];
        }
    }
    return t;
}

// The parts of a structured value split at its unescaped semicolons, escapes still in place.
std::vector<std::string_view> partes(std::string_view v)
{
    std::vector<std::string_view> p;
    size_t inicio = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        // Steps over the character after a backslash, so an escaped semicolon does not split. This
        // is why the split comes before desescapado(), which would make both kinds of semicolon
        // look alike.
        if (v[i] == '\\')
            ++i;
        else if (v[i] == ';') {
            p.push_back(v.substr(inicio, i - inicio));
            inicio = i + 1;
        }
    }
    // The last part has no semicolon after it. An empty value thus gives one empty part, and the
    // result is never empty.
    p.push_back(v.substr(inicio));
    return p;
}

// The columns a card fills, in the order of the raw INSERT; the two keys follow them.
enum Campo { Nome, Grupo, Tipo, Cpf, Nascimento, Pais, Estado, Cidade, Bairro, Endereco, Tel, Tel2, Cel, Email, Site, Local, Adicionais, Campos };

using CamposCartao = std::array<std::string, Campos>;

// The raw reader of the same file: read whole, unfolded and parsed property by property; `cada` gets
// every card's columns, as read. Returns the cards read.
int lerCartoesBrutos(const QString &caminho, const std::function<void(CamposCartao &campos)> &cada)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(caminho));
    // `texto` is a view into these bytes, so they must live until the parsing ends.
    const QByteArray bytes = f.readAll();
    const std::string_view texto(bytes.constData(), size_t(bytes.size()));
    // One set of strings serves all the cards. `cada` may change them in place, as importarBruto()
    // does, because BEGIN clears them for the next card.
    CamposCartao campos;
    int lidos = 0;
    std::string linha;
    auto propriedade = [&](std::string_view l) {
        // "TEL;TYPE=CELL:(11) 9" splits into the head "TEL;TYPE=CELL" and the value, and the name
        // is the head up to its first semicolon. A line with no colon is passed over.
        const size_t doisPontos = l.find(':');
        if (doisPontos == std::string_view::npos)
            return;
        const std::string_view cabeca = l.substr(0, doisPontos);
        const std::string_view valor = l.substr(doisPontos + 1);
        const std::string_view nome = cabeca.substr(0, cabeca.find(';'));
        // The name is a view with no closing zero, so the comparison is bounded by its length; the
        // lengths must then match, or "TE" would pass for "TEL". Upper and lower case are equal.
        auto e = [&](const char *n) { return sqlite3_strnicmp(nome.data(), n, int(nome.size())) == 0 && std::strlen(n) == nome.size(); };
        if (e("BEGIN")) {
            for (std::string &c : campos)
                c.clear();
            // A card is a person unless an X-ABShowAs line, whatever its value, turns it into "j"
            // further down.
            campos[Tipo] = "f";
        } else if (e("FN")) {
            campos[Nome] = desescapado(valor);
        } else if (e("X-ABSHOWAS")) {
            campos[Tipo] = "j";
        } else if (e("X-LUMARO-CPF")) {
            campos[Cpf] = desescapado(valor);
        } else if (e("BDAY") && valor.size() == 10) {
            campos[Nascimento] = std::string(valor.substr(0, 4)) + '/' + std::string(valor.substr(5, 2)) + '/' + std::string(valor.substr(8, 2));
        } else if (e("ADR")) {
            const std::vector<std::string_view> p = partes(valor);
            const Campo ordem[] = {Bairro, Endereco, Cidade, Estado, Tel, Pais};
            // Part 0 is the post office box, which has no column, so the parts are read from 1. A
            // shorter ADR leaves the remaining columns empty, as BEGIN set them.
            for (size_t i = 0; i < std::size(ordem) && i + 1 < p.size(); ++i)
                campos[ordem[i]] = desescapado(p[i + 1]);
        } else if (e("TEL")) {
            // The type is looked for in the head and not in the value; a phone not marked CELL
            // goes to `tel2`, so the last of several such lines stays.
            campos[cabeca.find("CELL") != std::string_view::npos ? Cel : Tel2] = desescapado(valor);
        } else if (e("EMAIL")) {
            campos[Email] = desescapado(valor);
        } else if (e("URL")) {
            campos[Site] = desescapado(valor);
        } else if (e("CATEGORIES")) {
            // A contact has one group, so the text after the first comma is dropped.
            campos[Grupo] = desescapado(valor.substr(0, valor.find(',')));
        } else if (e("NOTE")) {
            campos[Adicionais] = desescapado(valor);
        } else if (e("END")) {
            // The card is handed over at END, once all its properties are in place.
            cada(campos);
            ++lidos;
        }
    };
    // Lines end in CR LF; a line that starts with a blank continues the one before.
    for (size_t p = 0; p < texto.size();) {
        size_t fim = texto.find("\r\n", p);
        // A last line without CR LF runs to the end of the text; `p` then passes the end and the
        // loop stops.
        if (fim == std::string_view::npos)
            fim = texto.size();
        const std::string_view l = texto.substr(p, fim - p);
        p = fim + 2;
        // The leading blank belongs to the folding and is dropped, which joins the pieces as they
        // were before the cut.
        if (!l.empty() && l.front() == ' ') {
            linha.append(l.substr(1));
            continue;
        }
        // A line is parsed when the next one begins, since until then a continuation may still
        // follow. Before the first line there is nothing to parse.
        if (!linha.empty())
            propriedade(linha);
        linha.assign(l);
    }
    // The last line has no successor to set it off, and without this the END of the last card
    // would be lost.
    if (!linha.empty())
        propriedade(linha);
    return lidos;
}

// The limit of importing: the file read as lerCartoesBrutos() reads it, a card skipped when an earlier
// one has its name and its e-mail or a phone (the same rule as ours, so the duplicates the seed makes
// are skipped on both sides), each name's sort key and each group's key computed, the missing groups
// created and every card stored through one prepared INSERT in one transaction. Returns the cards
// stored.
int importarBruto(sqlite3 *db, const QString &caminho)
{
    // Takes the write lock at the start instead of at the first INSERT.
    executar(db, "BEGIN IMMEDIATE");
    sqlite3_stmt *novoGrupo = prepararBruto(db, "INSERT INTO grupo (nome, chave) VALUES (?, ?)");
    sqlite3_stmt *inserir = prepararBruto(
        db, "INSERT INTO agenda (nome, grupo, tipo, cpf, nascimento, pais, estado, cidade, bairro, endereco, tel, tel2,"
            " cel, email, site, local, adicionais, ordem_nome, chave_grupo) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // Begins empty and is not filled from the table, so the tables must be empty when the import
    // starts; a group already stored would be inserted again.
    QHash<QString, QByteArray> grupos; // by folded name: the key
    Contatos vistos;
    int gravados = 0;
    lerCartoesBrutos(caminho, [&](CamposCartao &campos) {
        const QString nomeLido = QString::fromUtf8(campos[Nome].data(), qsizetype(campos[Nome].size()));
        const size_t chaveNome = Contatos::nome(nomeLido);
        const Contatos::Chave chave = Contatos::chave(QString::fromUtf8(campos[Email].data(), qsizetype(campos[Email].size())),
                                                      QString::fromUtf8(campos[Tel2].data(), qsizetype(campos[Tel2].size())),
                                                      QString::fromUtf8(campos[Cel].data(), qsizetype(campos[Cel].size())));
        // Tested before the card is added, as it would otherwise match itself. A skipped card
        // creates no group either.
        if (vistos.existe(chaveNome, chave))
            return;
        vistos.incluir(chaveNome, chave);
        // Stored as the editor stores them: the name trimmed, the type and picture as they are,
        // every other text trimmed with one blank appended.
        for (int i = 0; i < Campos; ++i)
            if (i != Tipo && i != Local)
                campos[size_t(i)].assign(aparado(campos[size_t(i)])).append(i == Nome ? 0 : 1, ' ');
        const QString grupoLido = QString::fromUtf8(campos[Grupo].data(), qsizetype(campos[Grupo].size()));
        // Case is folded, so "GRUPO 7" and "Grupo 7" share one group, stored in the spelling met
        // first.
        auto grupo = grupos.constFind(grupoLido.toCaseFolded());
        if (grupo == grupos.cend()) {
            const QByteArray chaveGrupo = Banco::chaveGrupo(grupoLido).toUtf8();
            // The group's row takes the name without the blank just appended to the contact's
            // column.
            const std::string_view nomeGrupo = aparado(campos[Grupo]);
            // SQLITE_STATIC makes SQLite keep the pointer without copying, so the texts must stay
            // unchanged until the step is done. Both parameters are bound again before the next
            // step.
            sqlite3_bind_text(novoGrupo, 1, nomeGrupo.data(), int(nomeGrupo.size()), SQLITE_STATIC);
            sqlite3_bind_text(novoGrupo, 2, chaveGrupo.constData(), int(chaveGrupo.size()), SQLITE_STATIC);
            if (sqlite3_step(novoGrupo) != SQLITE_DONE)
                qFatal("raw group: %s", sqlite3_errmsg(db));
            // A statement that has been stepped refuses new bindings until it is reset.
            sqlite3_reset(novoGrupo);
            grupo = grupos.insert(grupoLido.toCaseFolded(), chaveGrupo);
        }
        // Parameters 1 to 17 follow the order of Campo, and the two keys take 18 and 19. No
        // property fills Local, so it is stored as an empty text.
        for (int i = 0; i < Campos; ++i)
            sqlite3_bind_text(inserir, i + 1, campos[size_t(i)].data(), int(campos[size_t(i)].size()), SQLITE_STATIC);
        // Computed after the trimming, from the name exactly as it is stored.
        const QByteArray ordem = Banco::chaveOrdem(QString::fromUtf8(campos[Nome].data(), qsizetype(campos[Nome].size())));
        sqlite3_bind_blob(inserir, Campos + 1, ordem.constData(), int(ordem.size()), SQLITE_STATIC);
        sqlite3_bind_text(inserir, Campos + 2, grupo->constData(), int(grupo->size()), SQLITE_STATIC);
        if (sqlite3_step(inserir) != SQLITE_DONE)
            qFatal("raw insert: %s", sqlite3_errmsg(db));
        sqlite3_reset(inserir);
        ++gravados;
    });
    sqlite3_finalize(novoGrupo);
    sqlite3_finalize(inserir);
    executar(db, "COMMIT");
    return gravados;
}

// What an import left in the agenda, every stored column of every contact and group in a fixed order:
// both sides must leave the same.
QByteArray agendaGravada(sqlite3 *db)
{
    QCryptographicHash resumo(QCryptographicHash::Sha1);
    // The e-mail comes first in the order because the seed gives each contact its own. The
    // contact's number is left out, and hex() turns the binary sort key into text that can be read
    // like the other columns.
    for (const char *sql : {"select nome, grupo, tipo, cpf, nascimento, pais, estado, cidade, bairro, endereco, tel, tel2, cel,"
                            " email, site, adicionais, hex(ordem_nome), chave_grupo from agenda order by email, nome",
                            "select nome, chave from grupo order by chave"}) {
        sqlite3_stmt *st = prepararBruto(db, sql);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const std::string_view t = textoBruto(st, i);
                resumo.addData(QByteArrayView(t.data(), qsizetype(t.size())));
                // Marks where a cell ends; without it "ab" and "c" would give the same digest as
                // "a" and "bc".
                resumo.addData("\x1f");
            }
        sqlite3_finalize(st);
    }
    return resumo.result();
}

} // namespace

// Returns the number of contacts exported, for the caller to check. QSaveFile puts the file under
// its own name at commit(), so a failed export leaves no partial file there.
int exportarCartoes(const QString &arquivo, const QSet<qint64> *somente)
{
    QSaveFile f(arquivo);
    QString erro;
    int quantos = 0;
    if (!f.open(QIODevice::WriteOnly) || !exportarVcard(f, somente, quantos, erro) || !f.commit())
        qFatal("export: %s", qPrintable(erro));
    return quantos;
}

// `n` is the number of cards in the file, and each must be either stored or already there. The
// result counts the stored ones, which may be fewer than n.
int importarCartoes(const QString &arquivo, const QString &fotos, int n)
{
    QFile f(arquivo);
    f.open(QIODevice::ReadOnly);
    const ResultadoImportacao r = importarArquivo(f, arquivo, fotos);
    // Random rows hold a few namesakes with the same phone, which the import skips.
    if (r.importados + r.existentes != n || !r.erro.isEmpty())
        qFatal("imported %d of %d contacts (%d already there): %s", r.importados, n, r.existentes, qPrintable(r.erro));
    return r.importados;
}

int benchVcard(int n)
{
    semearContatos(n, 100);
    sqlite3 *bruto = Medida::abrirBruto(Banco::caminhoLocal());
    QTemporaryDir pasta;
    const QString arquivo = pasta.path() + QStringLiteral("/contatos.vcf");

    ConectarBanco();
    int quantos = 0;
    const Medida::Tempos exportar =
        Medida::emTurnos({[&] { quantos = exportarCartoes(arquivo); }},
                         {[&] { escreverBruto(bruto, pasta.path() + QStringLiteral("/bruto.vcf")); }});
    if (quantos != n)
        qFatal("exported %d of %d contacts", quantos, n);
    {
        // Equal bytes show that both sides did the same work: the same rows in the same order,
        // escaped and folded alike.
        QFile nosso(arquivo);
        QFile cru(pasta.path() + QStringLiteral("/bruto.vcf"));
        if (!nosso.open(QIODevice::ReadOnly) || !cru.open(QIODevice::ReadOnly) || nosso.readAll() != cru.readAll())
            qFatal("vcard_exportar: the raw cards differ from ours");
    }
    Medida::imprimir(QStringLiteral("vcard_exportar"), exportar.nosso, exportar.cru);

    // Reading alone, against the raw reader of the same file.
    const Medida::Tempos ler = Medida::emTurnos(
        {[&] {
            QFile f(arquivo);
            f.open(QIODevice::ReadOnly);
            LeitorVcard leitor(f);
            ContatoLido contato;
            int lidos = 0;
            while (leitor.proximo(contato))
                lidos += contato.legivel;
            if (lidos != n)
                qFatal("read %d of %d cards", lidos, n);
        }},
        {[&] {
            // The callback does nothing, so parsing is all that is timed.
            if (lerCartoesBrutos(arquivo, [](CamposCartao &) {}) != n)
                qFatal("read fewer than %d raw cards", n);
        }});
    Medida::imprimir(QStringLiteral("vcard_ler"), ler.nosso, ler.cru);

    // Both sides store into an empty agenda.
    auto esvaziar = [&] {
        // The program's connection is closed while the raw one deletes, and opened again for the
        // import that follows.
        Banco::fechar();
        executar(bruto, "DELETE FROM agenda");
        executar(bruto, "DELETE FROM grupo");
        ConectarBanco();
    };
    auto importar = [&] { importarCartoes(arquivo, pasta.path() + QStringLiteral("/fotos"), n); };
    // Memory first, before other runs leave freed memory for this one to reuse.
    esvaziar();
    // Read after the emptying, so that what the reopened connection takes is not counted as the
    // import's; the peak is reset just before the run for the same reason.
    const double antes = Medida::memoriaAtualMb();
    Medida::zerarPico();
    importar();
    const double memoria = Medida::picoMemoriaMb() - antes;

    // Another user's reads while a whole import runs: the longest one of them waits for the import's
    // commit at most, not for the import.
    esvaziar();
    // Tells the reader thread to stop. `maiorEspera` needs no such protection, as the main thread
    // reads it after join().
    std::atomic<bool> importando = true;
    double maiorEspera = 0;
    std::thread outroUsuario([&] {
        sqlite3 *outro = Medida::abrirBruto(Banco::caminhoLocal());
        // When the database is locked the read waits up to a minute instead of failing at once, so
        // the wait shows in the measured time.
        sqlite3_busy_timeout(outro, 60000);
        while (importando) {
            const auto inicio = std::chrono::steady_clock::now();
            sqlite3_exec(outro, "SELECT count(*) FROM agenda", nullptr, nullptr, nullptr);
            maiorEspera = std::max(maiorEspera, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count());
            // A short pause, so that the reads sample the import rather than load it without a
            // break.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        sqlite3_close(outro);
    });
    importar();
    importando = false;
    outroUsuario.join();
    std::printf("vcard_importar_leitura_de_outro  max=%.0fms\n", maiorEspera);

    int ficaram = 0;
    int crus = 0;
    QByteArray nossaAgenda;
    // The second function of each side prepares its run. The raw side's takes the digest of what
    // our import has just left before it empties the tables; the other way round it would describe
    // an empty agenda.
    const Medida::Tempos importacao = Medida::emTurnos({[&] { ficaram = importarCartoes(arquivo, pasta.path() + QStringLiteral("/fotos"), n); },
                                                        esvaziar},
                                                       {[&] { crus = importarBruto(bruto, arquivo); },
                                                        [&] {
                                                            nossaAgenda = agendaGravada(bruto);
                                                            esvaziar();
                                                        }},
                                                       3);
    // After the last turn the tables still hold the raw import's rows, so this digest is theirs
    // and is compared with the one kept from ours.
    if (crus != ficaram || agendaGravada(bruto) != nossaAgenda)
        qFatal("vcard_importar: the raw import stored %d contacts, ours %d, or other texts", crus, ficaram);
    // The cards skipped as repeated: 1000 cards with 998 stored print 2.
    std::printf("vcard_importar_repetidos  n=%d\n", n - ficaram);
    Medida::imprimir(QStringLiteral("vcard_importar"), importacao.nosso, importacao.cru);
    std::printf("vcard_arquivo  mb=%.0f\n", double(QFileInfo(arquivo).size()) / (1024 * 1024));
    Medida::imprimirMemoria(QStringLiteral("vcard_importar_memoria"), memoria);
    sqlite3_close(bruto);
    return 0;
}

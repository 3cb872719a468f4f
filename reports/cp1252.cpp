#include "cp1252.h"

#include <QString>

namespace Cp1252 {

namespace {

// The code page's bytes 0x80 to 0x9F; 0 marks a byte that stands for no character.
constexpr char16_t Faixa80[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Gives -1 when the code page lacks the character. That includes U+0080 to U+009F, which are
// looked up in the table and not copied. U+2013 sits at index 22, so it gives 0x96.
int byteDe(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    for (int i = 0; i < 32; ++i)
        if (Faixa80[i] != 0 && Faixa80[i] == c)
            return 0x80 + i;
    return -1;
}

// The entity that stands for `c` in a page, or nullptr when it stands for itself.
const char *entidade(char32_t c)
{
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\'':
        return "&#39;";
    default:
        return nullptr;
    }
}

// `escapar` goes only with Falta::Referencia: an entity takes up to six bytes, and the other mode
// makes room for just one per unit.
void codificarEm(QByteArray &saida, QStringView texto, Falta falta, qsizetype limite, bool escapar)
{
    const char16_t *p = texto.utf16();
    const char16_t *fim = p + texto.size();
    // Written through a pointer into room made beforehand: one byte per unit at most, or a whole
    // reference ("&#1114111;") per unit in HTML.
    const qsizetype maximo = falta == Falta::Referencia ? 10 : 1;
    const qsizetype inicio = saida.size();
    saida.resize(inicio + texto.size() * maximo);
    char *inicioDados = saida.data();
    char *q = inicioDados + inicio;
    qsizetype escritos = 0;
    while (p < fim && (limite < 0 || escritos < limite)) {
        char32_t c = *p++;
        ++escritos;
        if (c < 0x80) {
            const char *e = escapar ? entidade(c) : nullptr;
            if (e)
                while (*e)
                    *q++ = *e++;
            else
                *q++ = char(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && p < fim && QChar::isLowSurrogate(*p))
            c = QChar::surrogateToUcs4(char16_t(c), *p++);
        const int b = byteDe(c);
        if (b >= 0) {
            *q++ = char(b);
        } else if (falta == Falta::Interrogacao) {
            *q++ = '?';
        } else {
            *q++ = '&';
            *q++ = '#';
            // Digits come out last first, so they are written back in reverse: U+0416 is 1046,
            // stored as 6401. Seven digits are the most a code point needs.
            char digitos[8];
            int n = 0;
            for (uint v = uint(c); v; v /= 10)
                digitos[n++] = char('0' + v % 10);
            while (n)
                *q++ = digitos[--n];
            *q++ = ';';
        }
    }
    saida.truncate(q - inicioDados);
}

} // namespace

void anexar(QByteArray &saida, QStringView texto, Falta falta, qsizetype limite)
{
    codificarEm(saida, texto, falta, limite, false);
}

void anexarHtml(QByteArray &saida, QStringView texto)
{
    codificarEm(saida, texto, Falta::Referencia, -1, true);
}

QByteArray codificar(QStringView texto, Falta falta)
{
    QByteArray saida;
    saida.reserve(texto.size());
    anexar(saida, texto, falta);
    return saida;
}

qsizetype caracteres(QStringView texto)
{
    qsizetype n = texto.size();
    for (QChar c : texto)
        if (c.isLowSurrogate())
            --n;
    return n;
}

QString escaparHtml(QStringView texto)
{
    QString saida;
    saida.reserve(texto.size());
    for (QChar c : texto) {
        if (const char *e = entidade(c.unicode()))
            saida += QLatin1String(e);
        else
            saida += c;
    }
    return saida;
}

} // namespace Cp1252

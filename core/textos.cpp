#include "textos.h"

#include <QLocale>
#include <QTextDocument>

namespace Textos {

namespace {

QStringView semBrancos(QStringView texto)
{
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && texto[inicio] == u' ')
        ++inicio;
    while (fim > inicio && texto[fim - 1] == u' ')
        --fim;
    return texto.sliced(inicio, fim - inicio);
}

// A NUL, pasted or read from a file, ends the text for many programs that read the file: it is
// dropped, as a text box drops it.
QString semNulos(QStringView texto)
{
    QString limpo = texto.toString();
    limpo.remove(QChar(0));
    return limpo;
}

} // namespace

QString aparar(QStringView texto)
{
    if (texto.contains(QChar(0)))
        return aparar(semNulos(texto));
    return semBrancos(texto).toString();
}

QString Tmais(QStringView texto)
{
    if (texto.contains(QChar(0)))
        return Tmais(semNulos(texto));
    // One allocation: every save and import writes most fields this way.
    const QStringView miolo = semBrancos(texto);
    QString saida;
    saida.reserve(miolo.size() + 1);
    saida.append(miolo);
    saida.append(u' ');
    return saida;
}

QString Tmais(QString &&texto)
{
    if (texto.startsWith(u' ') || !texto.isDetached() || texto.capacity() <= texto.size() || texto.contains(QChar(0)))
        return Tmais(QStringView(texto));
    qsizetype fim = texto.size();
    while (fim > 0 && texto[fim - 1] == u' ')
        --fim;
    texto.truncate(fim);
    texto.append(u' ');
    return std::move(texto);
}

QString dataBanco(const QDate &data)
{
    return data.isValid() ? data.toString(QStringLiteral("yyyy/MM/dd")) : QString();
}

namespace {

char16_t unidade(QStringView t, qsizetype i)
{
    return t.utf16()[i];
}

char16_t unidade(QUtf8StringView t, qsizetype i)
{
    return char16_t(static_cast<unsigned char>(t.data()[i]));
}

// Reads two or four digits at `pos`; -1 when any of them is not a digit.
template <class Visao>
int digitos(Visao t, qsizetype pos, qsizetype quantos)
{
    int valor = 0;
    for (qsizetype i = pos; i < pos + quantos; ++i) {
        const char16_t c = unidade(t, i);
        if (c < u'0' || c > u'9')
            return -1;
        valor = valor * 10 + (c - u'0');
    }
    return valor;
}

// Lists read a date per row: parse by hand rather than through a format string.
template <class Visao>
QDate lerData(Visao texto, bool anoPrimeiro)
{
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && unidade(texto, inicio) == u' ')
        ++inicio;
    while (fim > inicio && unidade(texto, fim - 1) == u' ')
        --fim;
    const Visao t = texto.sliced(inicio, fim - inicio);
    if (t.size() != 10)
        return {};
    const qsizetype barra1 = anoPrimeiro ? 4 : 2;
    const qsizetype barra2 = anoPrimeiro ? 7 : 5;
    if (unidade(t, barra1) != u'/' || unidade(t, barra2) != u'/')
        return {};
    const int ano = anoPrimeiro ? digitos(t, 0, 4) : digitos(t, 6, 4);
    const int mes = anoPrimeiro ? digitos(t, 5, 2) : digitos(t, 3, 2);
    const int dia = anoPrimeiro ? digitos(t, 8, 2) : digitos(t, 0, 2);
    if (ano < 0 || mes < 0 || dia < 0)
        return {};
    return QDate(ano, mes, dia);
}

} // namespace

QDate lerDataBanco(QUtf8StringView texto)
{
    return lerData(texto, true);
}

QDate lerDataBanco(QStringView texto)
{
    return lerData(texto, true);
}

QString dataTela(const QDate &data)
{
    return data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QDate lerDataTela(QStringView texto)
{
    return lerData(texto, false);
}

QString bancoParaTela(QStringView texto)
{
    const QDate data = lerDataBanco(texto);
    return data.isValid() ? dataTela(data) : texto.toString();
}

QString dataLonga(const QDate &data)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(data, QLocale::LongFormat);
}

QString horaLonga(const QTime &hora)
{
    // The long format ends with the zone's name ("HH:mm:ss t"), which the lines of a list do not carry.
    return hora.toString(formatoSemFuso(QLocale(QLocale::Portuguese, QLocale::Brazil).timeFormat(QLocale::LongFormat)));
}

QString formatoSemFuso(QStringView formato)
{
    // Only the zone's letters go: a "t" between quotes is literal text.
    QString semFuso;
    bool citado = false;
    for (const QChar c : formato) {
        if (c == u'\'')
            citado = !citado;
        if (c != u't' || citado)
            semFuso += c;
    }
    return aparar(semFuso);
}

QString nomeDoMes(int mes)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).standaloneMonthName(mes, QLocale::LongFormat);
}

QString textoDias(qint64 dias)
{
    return QString::number(dias) + QStringLiteral(" dias");
}

QString dica(const QString &texto)
{
    return texto.isEmpty() ? QString() : Qt::convertFromPlainText(texto, Qt::WhiteSpacePre);
}

} // namespace Textos

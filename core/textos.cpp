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

namespace {

// The stored ("yyyy/mm/dd") or shown ("dd/mm/yyyy") text of a date.
QString escreverData(const QDate &data, bool armazenada)
{
    int ano = 0, mes = 0, dia = 0;
    data.getDate(&ano, &mes, &dia);
    if (!data.isValid())
        return {};
    if (ano < 1 || ano > 9999)
        return data.toString(armazenada ? QStringLiteral("yyyy/MM/dd") : QStringLiteral("dd/MM/yyyy"));
    // Room for the blank the stored form appends.
    QString texto;
    texto.reserve(11);
    texto.resize(10, u'/');
    auto escrever = [&texto](qsizetype pos, int valor, int digitos) {
        for (qsizetype i = pos + digitos - 1; i >= pos; --i, valor /= 10)
            texto[i] = QChar(u'0' + valor % 10);
    };
    escrever(armazenada ? 0 : 6, ano, 4);
    escrever(armazenada ? 5 : 3, mes, 2);
    escrever(armazenada ? 8 : 0, dia, 2);
    return texto;
}

} // namespace

QString dataBanco(const QDate &data)
{
    return escreverData(data, true);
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
    return escreverData(data, false);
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

namespace {

int numero(QByteArrayView t, qsizetype pos, qsizetype quantos)
{
    if (pos + quantos > t.size())
        return -1;
    int valor = 0;
    for (qsizetype i = pos; i < pos + quantos; ++i) {
        if (t[i] < '0' || t[i] > '9')
            return -1;
        valor = valor * 10 + (t[i] - '0');
    }
    return valor;
}

} // namespace

QDate lerDataContato(QByteArrayView texto)
{
    QByteArrayView t = texto.trimmed();
    if (const qsizetype hora = t.indexOf('T'); hora >= 0)
        t = t.first(hora);
    int ano = 0;
    int mes = -1;
    int dia = -1;
    if (t.size() == 7 && t.startsWith("--") && t[4] == '-') {
        ano = AnoSemAno, mes = numero(t, 2, 2), dia = numero(t, 5, 2);
    } else if (t.size() == 6 && t.startsWith("--")) {
        ano = AnoSemAno, mes = numero(t, 2, 2), dia = numero(t, 4, 2);
    } else if (t.size() == 10 && t[4] == '-' && t[7] == '-') {
        ano = numero(t, 0, 4), mes = numero(t, 5, 2), dia = numero(t, 8, 2);
    } else if (t.size() == 8) {
        ano = numero(t, 0, 4), mes = numero(t, 4, 2), dia = numero(t, 6, 2);
    }
    if (ano <= 0 || mes < 0 || dia < 0)
        return {};
    return QDate(ano, mes, dia);
}

} // namespace Textos

#include "horario.h"

#include "textos.h"

#include <QRegularExpression>

namespace Horario {

namespace {

// A pair of characters that reads as a whole number, blanks around it allowed.
bool numero(QStringView par, int &valor)
{
    const QString limpo = Textos::aparar(par);
    if (limpo.isEmpty())
        return false;
    for (const QChar c : limpo)
        if (c < u'0' || c > u'9')
            return false;
    valor = limpo.toInt();
    return true;
}

QString hhmm(int horas, int minutos)
{
    return QStringLiteral("%1:%2").arg(horas, 2, 10, QLatin1Char('0')).arg(minutos, 2, 10, QLatin1Char('0'));
}

} // namespace

bool aceita(const QString &texto, int cursor, QChar c)
{
    if (c == u'\b')
        return true;
    const qsizetype doisPontos = texto.indexOf(u':');
    if (c == u':')
        return doisPontos < 0;
    if (c < u'0' || c > u'9')
        return false;
    if (texto.indexOf(u':', cursor) >= 0)
        return doisPontos != 2;
    if (doisPontos >= 0)
        return texto.size() - doisPontos - 1 != 2;
    return texto.size() != 2;
}

QString aoSair(const QString &texto)
{
    int horas = 0;
    int minutos = 0;
    if (!numero(QStringView(texto).left(2), horas) || !numero(QStringView(texto).right(2), minutos))
        return texto;
    const int total = horas * 60 + minutos;
    return hhmm(total / 60 % 24, total % 60);
}

QString lida(const QString &texto)
{
    static const QRegularExpression hora(QStringLiteral("^([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?$"));
    const QRegularExpressionMatch partes = hora.match(Textos::aparar(texto));
    if (!partes.hasMatch())
        return {};
    const int horas = partes.captured(1).toInt();
    const int minutos = partes.captured(2).toInt();
    const int segundos = partes.captured(3).toInt();
    if (horas > 23 || minutos > 59 || segundos > 59)
        return {};
    return hhmm(horas, minutos);
}

bool vencido(const QDate &data, const QString &hora, const QDateTime &armado, const QDateTime &agora)
{
    const QString minuto = lida(hora);
    if (!data.isValid() || minuto.isEmpty())
        return false;
    // Year, month, day, hour and minute at fixed widths: the text order is the order in time, and the
    // clock's local texts are compared as the person reads them, across a change of daylight saving too.
    const auto texto = [](const QDateTime &momento) {
        return Textos::dataBanco(momento.date()) + u' ' + momento.time().toString(QStringLiteral("hh:mm"));
    };
    const QString escolhido = Textos::dataBanco(data) + u' ' + minuto;
    return texto(armado) <= escolhido && escolhido <= texto(agora);
}

} // namespace Horario

#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QTime>
#include <QString>
#include <QStringView>
#include <QUtf8StringView>

// Stored encodings and date texts shared by every window.
namespace Textos {

// Removes leading and trailing blanks (spaces only: line breaks of notes stay).
QString aparar(QStringView texto);
// Trimmed.
inline QString T(QStringView texto) { return aparar(texto); }
// Trimmed, then one blank appended: empty input is stored as a single blank.
QString Tmais(QStringView texto);
// The same, in the text's own buffer when it has room: an import encodes every field of every card.
QString Tmais(QString &&texto);

// "yyyy/mm/dd", the stored and queried form. A year of four digits is written by hand, since an import
// writes two dates a contact.
QString dataBanco(const QDate &data);
// Reads a stored "yyyy/mm/dd", trailing blank allowed; invalid when it is not a date.
QDate lerDataBanco(QStringView texto);
QDate lerDataBanco(QUtf8StringView texto);
// "dd/mm/yyyy", the shown form.
QString dataTela(const QDate &data);
QDate lerDataTela(QStringView texto);
// A date as written in contact files: "yyyy-mm-dd", "yyyymmdd", "--mm-dd" or "--mmdd" (no year), an
// ISO time after it ignored. A date without a year gets AnoSemAno, a leap year, so that the month and
// day still count and 29 February stays valid. Invalid when the text is none of these.
inline constexpr int AnoSemAno = 1604;
QDate lerDataContato(QByteArrayView texto);
// The stored date rewritten as shown; a text that is not a date comes back unchanged.
QString bancoParaTela(QStringView texto);

// The user's named long date and long time formats (pt-BR), the time without its zone:
// "quinta-feira, 31 de dezembro de 2026" and "10:00:00".
QString dataLonga(const QDate &data);
QString horaLonga(const QTime &hora);
// A time format without its zone ("t" outside quotes) and the blanks that leaves at its ends.
QString formatoSemFuso(QStringView formato);
// The month's full name as the long date writes it: "dezembro".
QString nomeDoMes(int mes);

// "N dias", with no singular form.
QString textoDias(qint64 dias);

// A tooltip that shows `texto` as written: Qt renders tooltips as rich text, so tags and entities would
// take effect. Empty for an empty text, which shows no tooltip.
QString dica(const QString &texto);

} // namespace Textos

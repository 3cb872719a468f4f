#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The rules of the alarm's time box and of its due test, apart from the widgets.
namespace Horario {

// Whether the box takes the typed character `c` with the caret at `cursor`: digits, one ":" and
// the backspace only, at most two digits on each side of the first ":".
bool aceita(const QString &texto, int cursor, QChar c);

// The text the box keeps when the focus leaves it: the first two characters as hours and the last
// two as minutes, rolled over as on a clock, "hh:mm"; unchanged when either pair is not a number.
QString aoSair(const QString &texto);

// The text read as a time of day, written "hh:mm"; "" when it is no time.
QString lida(const QString &texto);

// Due once the minute of `data` and `hora` has come since the alarm was armed at `armado`, compared
// at minute resolution with `agora`: a minute that no tick fell in (a clock set forward, a suspend)
// still rings at the next tick; a minute already past when armed never comes.
bool vencido(const QDate &data, const QString &hora, const QDateTime &armado, const QDateTime &agora);

} // namespace Horario

#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QTimeZone>

// An appointment as the agenda stores it: the date "yyyy/mm/dd", the time as free text.
struct Compromisso
{
    QString data;
    QString hora;
    QString titulo;
    QString local;
    QString descricao;
    QString uid;
    bool anual = false; // repeats every year on its date, as a birthday does
    bool operator==(const Compromisso &) const = default;
};

// The appointments as an iCalendar file (RFC 5545): one VEVENT each, its time in `fuso` with that
// zone's VTIMEZONE under its plain name ("America/Sao_Paulo"), or in UTC when the zone has no
// definition; an appointment whose time is not a time of day is an all-day event.
QByteArray escreverIcalendario(const QList<Compromisso> &compromissos, const QTimeZone &fuso);
// That file for the system's zone written to `caminho`, whole or not at all; false with `erro` set.
bool gravarIcalendario(const QString &caminho, const QList<Compromisso> &compromissos, QString &erro);

// What an iCalendar file holds for the agenda.
struct CalendarioLido
{
    bool valido = false; // false: no VCALENDAR could be read
    QList<Compromisso> compromissos; // in the file's order; empty UIDs are the file's
    int ignorados = 0; // VTODO and VJOURNAL
};

// Reads the events of `texto`: a timed event at its time in `fuso`, a floating one as written, an
// all-day one without a time; a recurring event once, at its first occurrence from `hoje` (its last
// when none is left), with its rule at the end of the notes. Events sharing a UID are one.
CalendarioLido lerIcalendario(const QByteArray &texto, const QDate &hoje, const QTimeZone &fuso);

#pragma once

#include "icalendario.h"

// The appointments of the shared connection whose keys are `codigos`, in that order, with a UID each.
bool lerCompromissos(const QList<qint64> &codigos, QList<Compromisso> &compromissos, QString &erro);

struct ResultadoIcalendario
{
    bool valido = true; // false: not an iCalendar file
    QString erro; // the data store failed; nothing was stored
    int importados = 0;
    int atualizados = 0;
    int ignorados = 0;
};

// Stores the events of an iCalendar file in one write on the shared connection: an event whose UID an
// appointment has already updates that appointment, any other is added.
ResultadoIcalendario importarIcalendario(const QByteArray &texto, const QDate &hoje, const QTimeZone &fuso);

// "N compromissos importados, M atualizados, K tarefas e notas ignoradas."
QString mensagemIcalendario(const ResultadoIcalendario &resultado);

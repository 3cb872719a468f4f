#pragma once

#include "listatabela.h"

#include <QDate>
#include <QList>

class Leitura;

// Row layouts shared by the list windows and the reports.

// The sixteen columns of a contact list.
QList<Coluna> colunasContato();
// Reads every row of a query over `agenda` (select *) in the contact layout, the type shown as
// "Pessoa Física" only for exactly "f"; the key is `código`.
LinhasLista linhasContato(Leitura &consulta);

// The five columns of an appointment list.
QList<Coluna> colunasCompromisso();
// Whole calendar days from today to the appointment's date, as "N dias"; "" without a date.
QString textoEstatus(const QDate &data, const QDate &hoje);
// Reads every row of a query over `compromisso` (select *) in the appointment layout; the key is `codigo`.
LinhasLista linhasCompromisso(Leitura &consulta, const QDate &hoje);

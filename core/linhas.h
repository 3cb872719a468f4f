#pragma once

#include "listatabela.h"

#include <QDate>
#include <QList>

class Leitura;
class QSqlQuery;

// Row layouts shared by the list windows and the reports.

// The sixteen columns of a contact list.
QList<Coluna> colunasContato();
// Reads every row of a query over `agenda` (select *) in the contact layout, the type shown as
// "Pessoa Física" only for exactly "f"; the key is `código`.
LinhasLista linhasContato(Leitura &consulta);

// The five columns of an appointment list.
QList<Coluna> colunasCompromisso();
// Whole days from today to the stored date, as "N dias"; "" when the date cannot be read.
QString textoEstatus(const QString &dataBanco, const QDate &hoje);
// Reads every row of a query over `compromisso` (select *) in the appointment layout; the key is `codigo`.
LinhasLista linhasCompromisso(QSqlQuery &consulta, const QDate &hoje);

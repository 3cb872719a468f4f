#pragma once

#include "listatabela.h"

#include <QDate>
#include <QList>

class Leitura;

// Row layouts shared by the list windows and the reports.

// The two kinds of contact, as lists show them.
inline const QString PessoaFisica = QStringLiteral("Pessoa Física");
inline const QString PessoaJuridica = QStringLiteral("Pessoa Jurídica");

// Adds a stored date as shown, "dd/mm/yyyy", or as stored when it is not a date; returns the date read.
QDate celulaData(LinhasLista &linhas, QUtf8StringView banco);

// The sixteen columns of a contact list.
QList<Coluna> colunasContato();
// Reads every row of a query over `agenda` (select *) in the contact layout, the type shown as
// "Pessoa Física" only for exactly "f", or as `tipoFixo` on every row when one is given; the key is
// `código`.
LinhasLista linhasContato(Leitura &consulta, QStringView tipoFixo = {});
// Appends the current row of such a query in that layout; the columns are looked up once, here.
LerLinha leitorContato(const Leitura &consulta, QStringView tipoFixo = {});

// The five columns of an appointment list.
QList<Coluna> colunasCompromisso();
// Whole calendar days from today to the appointment's date, as "N dias"; "" without a date.
QString textoEstatus(const QDate &data, const QDate &hoje);
// Reads every row of a query over `compromisso` (select *) in the appointment layout; the key is `codigo`.
LinhasLista linhasCompromisso(Leitura &consulta, const QDate &hoje);
LerLinha leitorCompromisso(const Leitura &consulta, const QDate &hoje);

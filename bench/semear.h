#pragma once

#include <QString>

// Seeds the local database with generated rows, in the encodings the editors write.

// N contacts with Brazilian names (accents included), cities, dates; `grupos` groups named "Grupo 1"...
// About 0.5 % of the contacts carry the surname returned by sobrenomeRaro().
void semearContatos(int n, int grupos);
QString sobrenomeRaro();

// N appointments spread over three years around `hoje` (yyyy/mm/dd).
void semearCompromissos(int n, const QString &hoje);

class frmcontato;
class ListaTabela;
// Seeds N contacts and loads them all into `janela`'s list, which it returns.
ListaTabela *listaDeContatos(frmcontato &janela, int n);

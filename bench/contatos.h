#pragma once

#include "bruto.h"
#include "medida.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>
#include <string>

class QLineEdit;

// The contact figures, each against the raw side of one engine: the file's bench and the server's run
// the same measures.

// The window's own statements: every contact, and a filter on `coluna` whose marker takes the LIKE
// pattern padraoBusca() makes of a search text.
extern const QByteArray TodosContatos;
QByteArray filtroContatos(const char *coluna);
QByteArray padraoBusca(const QString &texto);

// The search text, set as if it had been there before: no query runs for it.
void definirBusca(QLineEdit *busca, const QString &texto);

// The rows a raw program keeps for one of the window's statements over `agenda`, its one marker bound
// to `parametro` (none when null); `limite` rows at most (-1: all).
using LeitorBruto = std::function<LinhasBrutas(const char *sql, const char *parametro, int limite)>;

// The full list and the filters of the window holding `n` contacts, and the memory of a full list.
void medirListas(int n, const LeitorBruto &bruto);
// The first screen of the main window's contact list, printed as `nome`; returns its times.
Medida::Tempos medirAberturaContatos(const QString &nome, const LeitorBruto &bruto);
// abrir_lista, then tecla_rara and tecla_comum in the open window; returns abrir_lista's times.
Medida::Tempos medirPonta(int n, const LeitorBruto &bruto);

// estatisticas_carregar against `bruto`, which runs the window's statements, keeps the group table and
// writes the totals' text as the window's label shows it; `n` contacts in 100 groups.
void medirEstatisticas(int n, const std::function<LinhasBrutas(std::string &totais)> &bruto);

// The configured agenda's contacts (only those whose keys `somente` holds, when given) written to
// `arquivo` as the program exports them; returns how many.
int exportarCartoes(const QString &arquivo, const QSet<qint64> *somente = nullptr);
// `arquivo` imported into the configured agenda, its pictures into `fotos`; the run stops unless each
// of its `n` cards is stored or skipped as a namesake with the same e-mail or phone. Returns those stored.
int importarCartoes(const QString &arquivo, const QString &fotos, int n);

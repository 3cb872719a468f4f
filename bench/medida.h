#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <vector>

struct sqlite3;

namespace Medida {

// Median wall time of `vezes` runs of a step that has no raw side, in milliseconds.
double milissegundos(const std::function<void()> &passo, int vezes = 5);

// A timed step, and what runs untimed before each of its runs.
struct Passo
{
    std::function<void()> medir;
    std::function<void()> preparar = {};
};
struct Tempos
{
    double nosso;
    double cru;
};
// Median wall times, in milliseconds, of `vezes` runs of each side taken in turns, so that a change in
// the shared machine's load weighs on both sides alike.
Tempos emTurnos(const Passo &nosso, const Passo &cru, int vezes = 5);
// The same for any number of sides, in their order: one median for each.
std::vector<double> emTurnos(const std::vector<Passo> &lados, int vezes);

// Ends the time of the step being measured now, when what follows inside the step is not part of it.
void marcarFim();

// Prints "NAME  ours=12.3ms  raw=10.1ms  ratio=1.22".
void imprimir(const QString &nome, double nosso, double bruto);
// Prints "NAME  mb=87".
void imprimirMemoria(const QString &nome, double mb);
// Prints "NAME  ours=87MB  raw=80MB  ratio=1.09".
void imprimirMemoria(const QString &nome, double nosso, double bruto);

// Peak resident memory of the process so far, and the resident memory now, in MB.
double picoMemoriaMb();
double memoriaAtualMb();
// The process's private resident memory now (RssAnon), in MB: the file pages SQLite maps are the
// system's cache and are not counted.
double memoriaPrivadaMb();
// Resets the peak counter (Linux clear_refs), so a later peak measures one stretch only.
void zerarPico();

// A raw connection to `caminho` through the sqlite3 C API, with SQLite's own LIKE and the pragmas the
// program sets on the local file.
sqlite3 *abrirBruto(const QString &caminho);

// Fresh data folder and settings, the local database created empty.
void prepararAmbiente();

// From now on a message box of the program stops the run with its text: nobody is there to click it,
// and a figure measured past a failure measures nothing.
void recusarMensagens();
// From now on the program's file dialog for a save answers `caminho`, and the question that follows a
// save (open the file now?) is answered No; "" ends that, and a save dialog stops the run again.
void salvarEm(const QString &caminho);

} // namespace Medida

// Each figure set seeds its own data and prints its lines.
int benchContatos(int n);
int benchEstatisticas(int n);
int benchCompromissos(int n);
int benchExportar(int n);
int benchImprimir(int n);
int benchRelatorios(int n);
int benchVcard(int n);
int benchIcal(int n);
int benchEnviar(int n);
int benchServidor(int n);
int benchEscala(int n);
// One first opening of the contact list in a process of its own, for benchEscala; see escala.cpp.
int benchEscalaFilho(const QStringList &argumentos);

/*
 * Gives the benches their clock, memory readings, raw database connection and a setting where no
 * dialog waits for a click. Timed steps all pass through medir(), which runs the untimed
 * preparation, starts the clock and ends at the step's return or at the moment marcarFim() noted.
 * The medians are built on top of it. prepararAmbiente() has to run before the database or the
 * settings are used, because it moves both to a temporary folder.
 */
#include "medida.h"

#include "banco.h"
#include "configuracoes.h"
#include "plataforma.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace Medida {

namespace {

// Empty means that the step's return ends the time. There is one for the whole process, so timed
// steps cannot be nested.
std::optional<std::chrono::steady_clock::time_point> fimMarcado;

double medir(const Passo &passo)
{
    if (passo.preparar)
        passo.preparar();
    // Cleared after the preparation, which may itself call marcarFim(); a mark left from there
    // would lie before the start.
    fimMarcado.reset();
    const auto inicio = std::chrono::steady_clock::now();
    passo.medir();
    // A step that marks its end at 30 ms and returns at 45 ms counts as 30 ms.
    const auto fim = fimMarcado.value_or(std::chrono::steady_clock::now());
    return std::chrono::duration<double, std::milli>(fim - inicio).count();
}

// Sorts the caller's vector in place and needs at least one time. {9, 5, 7} gives 7; with an even
// count the upper of the two middle values is taken, so {4, 8} gives 8.
double mediana(std::vector<double> &tempos)
{
    std::sort(tempos.begin(), tempos.end());
    return tempos[tempos.size() / 2];
}

} // namespace

// When called more than once in a step, the last call counts.
void marcarFim()
{
    fimMarcado = std::chrono::steady_clock::now();
}

double milissegundos(const std::function<void()> &passo, int vezes)
{
    std::vector<double> tempos;
    for (int i = 0; i < vezes; ++i)
        tempos.push_back(medir({passo}));
    return mediana(tempos);
}

std::vector<double> emTurnos(const std::vector<Passo> &lados, int vezes)
{
    std::vector<std::vector<double>> tempos(lados.size());
    // Rounds outside, sides inside: two sides and three runs go ours, raw, ours, raw, ours, raw.
    for (int i = 0; i < vezes; ++i)
        for (size_t l = 0; l < lados.size(); ++l)
            tempos[l].push_back(medir(lados[l]));
    std::vector<double> medianas;
    for (std::vector<double> &t : tempos)
        medianas.push_back(mediana(t));
    return medianas;
}

Tempos emTurnos(const Passo &nosso, const Passo &cru, int vezes)
{
    // Spelling out the vector type selects the overload for any number of sides.
    const std::vector<double> t = emTurnos(std::vector<Passo>{nosso, cru}, vezes);
    return {t[0], t[1]};
}

void imprimir(const QString &nome, double nosso, double bruto)
{
    std::printf("%s  ours=%.1fms  raw=%.1fms  ratio=%.2f\n", qPrintable(nome), nosso, bruto,
                bruto > 0 ? nosso / bruto : 0.0);
    // Flushed at once because qFatal() aborts without emptying stdout's buffer, and figures
    // already printed would be lost.
    std::fflush(stdout);
}

void imprimirMemoria(const QString &nome, double mb)
{
    std::printf("%s  mb=%.0f\n", qPrintable(nome), mb);
    std::fflush(stdout);
}

void imprimirMemoria(const QString &nome, double nosso, double bruto)
{
    std::printf("%s  ours=%.0fMB  raw=%.0fMB  ratio=%.2f\n", qPrintable(nome), nosso, bruto, bruto > 0 ? nosso / bruto : 0.0);
    std::fflush(stdout);
}

namespace {

// A "VmHWM:", "VmRSS:" or "RssAnon:" line of /proc/self/status, in MB.
double linhaDeMemoria(const QByteArray &campo)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // "VmRSS:   89088 kB" is cut after the field name and trimmed to "89088 kB", and 89088 / 1024
    // gives 87. A field that is not found gives 0.
    for (const QByteArray &linha : status.readAll().split('\n'))
        if (linha.startsWith(campo))
            return linha.mid(campo.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

} // namespace

double picoMemoriaMb()
{
    return linhaDeMemoria("VmHWM:");
}

double memoriaAtualMb()
{
    return linhaDeMemoria("VmRSS:");
}

double memoriaPrivadaMb()
{
    return linhaDeMemoria("RssAnon:");
}

void zerarPico()
{
    // Writing 5 sets VmHWM back to the present resident size, not to zero. If the file cannot be
    // opened, the old peak stands.
    QFile limpar(QStringLiteral("/proc/self/clear_refs"));
    if (limpar.open(QIODevice::WriteOnly))
        limpar.write("5");
}

sqlite3 *abrirBruto(const QString &caminho)
{
    sqlite3 *db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database. The caller
    // closes the connection.
    if (sqlite3_open_v2(caminho.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(caminho));
    // The program's own settings for the local file: a rollback journal, mapped reads, a 64 MB cache.
    for (const char *pragma : {"PRAGMA journal_mode=DELETE", "PRAGMA mmap_size = 1073741824", "PRAGMA cache_size = -65536"})
        if (sqlite3_exec(db, pragma, nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("%s: %s", pragma, sqlite3_errmsg(db));
    return db;
}

namespace {

class SemMensagens : public PlataformaReal
{
public:
    QMessageBox::StandardButton mensagem(QWidget *, const QString &texto, const QString &titulo, QMessageBox::Icon icone,
                                         QMessageBox::StandardButtons botoes) override
    {
        // Only a question that offers No, asked while a save path is set, is answered; other
        // messages end the process, and qFatal() does not return.
        if (!salvarEm.isEmpty() && icone == QMessageBox::Question && botoes.testFlag(QMessageBox::No))
            return QMessageBox::No;
        qFatal("the program said (%s): %s", qPrintable(titulo), qPrintable(texto));
    }
    QString arquivoSalvar(QWidget *, const QString &titulo, const QString &, const QString &) override
    {
        if (salvarEm.isEmpty())
            qFatal("the program asked where to save (%s)", qPrintable(titulo));
        return salvarEm;
    }

    QString salvarEm;
};

SemMensagens &plataforma()
{
    // Static, so the object installed by recusarMensagens() lives on and is the same one whose
    // path salvarEm() changes.
    static SemMensagens plataforma;
    return plataforma;
}

} // namespace

void recusarMensagens()
{
    Plataforma::instalar(&plataforma());
}

void salvarEm(const QString &caminho)
{
    plataforma().salvarEm = caminho;
}

void prepararAmbiente()
{
    // Static so that the folder lasts as long as the process and is removed at its normal exit.
    static QTemporaryDir pasta;
    // Set before any path or settings lookup below, so that those following XDG land in the
    // temporary folder.
    qputenv("XDG_DATA_HOME", (pasta.path() + "/dados").toUtf8());
    qputenv("XDG_CONFIG_HOME", (pasta.path() + "/config").toUtf8());
    Banco::fechar();
    QFile::remove(Banco::caminhoLocal());
    QSettings(Configuracoes::Aplicacao, Configuracoes::Aplicacao).clear();
}

} // namespace Medida

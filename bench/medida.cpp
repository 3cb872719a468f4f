#include "medida.h"

#include "banco.h"
#include "configuracoes.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace Medida {

double milissegundos(const std::function<void()> &passo, int vezes)
{
    std::vector<double> tempos;
    for (int i = 0; i < vezes; ++i) {
        const auto inicio = std::chrono::steady_clock::now();
        passo();
        const auto fim = std::chrono::steady_clock::now();
        tempos.push_back(std::chrono::duration<double, std::milli>(fim - inicio).count());
    }
    std::sort(tempos.begin(), tempos.end());
    return tempos[tempos.size() / 2];
}

void imprimir(const QString &nome, double nosso, double bruto)
{
    std::printf("%s  ours=%.1fms  raw=%.1fms  ratio=%.2f\n", qPrintable(nome), nosso, bruto,
                bruto > 0 ? nosso / bruto : 0.0);
    std::fflush(stdout);
}

void imprimirMemoria(const QString &nome, double mb)
{
    std::printf("%s  mb=%.0f\n", qPrintable(nome), mb);
    std::fflush(stdout);
}

namespace {

// A "VmHWM:"/"VmRSS:" line of /proc/self/status, in MB.
double linhaDeMemoria(const QByteArray &campo)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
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

void zerarPico()
{
    QFile limpar(QStringLiteral("/proc/self/clear_refs"));
    if (limpar.open(QIODevice::WriteOnly))
        limpar.write("5");
}

sqlite3 *abrirBruto(const QString &caminho)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(caminho.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(caminho));
    return db;
}

long lerBruto(sqlite3 *db, const char *sql, const char *parametro)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        qFatal("%s: %s", sql, sqlite3_errmsg(db));
    if (parametro)
        sqlite3_bind_text(st, 1, parametro, -1, SQLITE_TRANSIENT);
    long linhas = 0;
    std::vector<std::string> celulas;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int n = sqlite3_column_count(st);
        celulas.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
            celulas[size_t(i)].assign(t ? t : "", size_t(sqlite3_column_bytes(st, i)));
        }
        ++linhas;
    }
    sqlite3_finalize(st);
    return linhas;
}

void prepararAmbiente()
{
    static QTemporaryDir pasta;
    qputenv("XDG_DATA_HOME", (pasta.path() + "/dados").toUtf8());
    qputenv("XDG_CONFIG_HOME", (pasta.path() + "/config").toUtf8());
    Banco::fechar();
    QFile::remove(Banco::caminhoLocal());
    QSettings(Configuracoes::Aplicacao, Configuracoes::Aplicacao).clear();
}

} // namespace Medida

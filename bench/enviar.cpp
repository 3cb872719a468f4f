#include "medida.h"
#include "semear.h"

#include "servidorpostgres.h"

#include "banco.h"
#include "configuracoes.h"

#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

// Sends N contacts (and 20 groups, the twelve months) from the local file to a new database of a
// throw-away server over TCP on 127.0.0.1, each run into a database of its own.
int benchEnviar(int n)
{
    // Only what the bench sets reaches libpq.
    for (const QString &variavel : QProcessEnvironment::systemEnvironment().keys())
        if (variavel.startsWith(QLatin1String("PG")))
            qunsetenv(variavel.toUtf8().constData());
    ServidorPostgres servidor;
    if (!servidor.falha().isEmpty())
        qFatal("server: %s", qPrintable(servidor.falha()));
    semearContatos(n, 20);
    const Banco::Arquivo origem{Banco::caminhoLocal(), true, Configuracoes::SenhaPadrao};

    // The median of three runs, each into a new database made untimed.
    std::vector<double> tempos;
    qint64 linhas = 0;
    for (int vez = 1; vez <= 3; ++vez) {
        const QString nome = QStringLiteral("envio %1").arg(vez);
        if (!servidor.criarBanco(nome))
            qFatal("cannot make the database %s", qPrintable(nome));
        const Banco::Servidor destino = servidor.servidor(ServidorPostgres::Dono, ServidorPostgres::SenhaDono, nome);
        const auto inicio = std::chrono::steady_clock::now();
        const Banco::Envio envio = Banco::enviarAgenda(origem, destino);
        tempos.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count());
        if (!envio.erro.isEmpty() || envio.contatos != n)
            qFatal("send: %s", qPrintable(envio.erro));
        linhas = envio.contatos + envio.compromissos + envio.grupos + 12;
    }
    std::sort(tempos.begin(), tempos.end());
    const double ms = tempos[1];
    std::printf("enviar  linhas=%lld  ms=%.1f  linhas_por_s=%.0f\n", linhas, ms, ms > 0 ? linhas * 1000.0 / ms : 0.0);
    std::fflush(stdout);
    return 0;
}

#include "brutopostgres.h"
#include "contatos.h"
#include "semear.h"

#include "ambiente.h"
#include "servidorpostgres.h"

#include "banco.h"
#include "conexao.h"
#include "configuracoes.h"
#include "servidorconfigurado.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>

namespace {

// The 17 columns the import writes and the two keys it derives from them.
const std::string ColunasImportadas = "nome, grupo, tipo, cpf, nascimento, pais, estado, cidade, bairro, endereco, tel,"
                                      " tel2, cel, email, site, local, adicionais, ordem_nome, chave_grupo";

// The import of `cartoes` cards, exported from the agenda on the server, into an empty agenda, against
// the raw side writing through COPY the very groups and contacts our import ends with. Each run of
// either side starts from empty tables; the last run of each is checked against the first import.
void medirImportacao(PGconn *bruto, int cartoes)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("contatos.vcf"));
    const QString fotos = pasta.filePath(QStringLiteral("fotos"));
    // The sent agenda keeps the file's keys, 1 to N.
    QSet<qint64> primeiros;
    for (qint64 chave = 1; chave <= cartoes; ++chave)
        primeiros.insert(chave);
    if (exportarCartoes(arquivo, &primeiros) != cartoes)
        qFatal("exported fewer than %d contacts", cartoes);

    auto esvaziar = [&] {
        Banco::fechar();
        executarBruto(bruto, "TRUNCATE agenda, grupo");
        ConectarBanco();
    };
    auto conteudo = [&] {
        return std::pair(lerTabela(bruto, "grupo", "nome, chave"), lerTabela(bruto, "agenda", ColunasImportadas));
    };
    esvaziar();
    importarCartoes(arquivo, fotos, cartoes);
    const auto [grupos, contatos] = conteudo();

    const Medida::Tempos t = Medida::emTurnos({[&] { importarCartoes(arquivo, fotos, cartoes); }, esvaziar},
                                              {[&] { copiarBruto(bruto, {&grupos, &contatos}); }, esvaziar}, 3);
    if (conteudo() != std::pair(grupos, contatos))
        qFatal("vcard_importar: the raw COPY left other rows than the import");
    esvaziar();
    importarCartoes(arquivo, fotos, cartoes);
    if (conteudo() != std::pair(grupos, contatos))
        qFatal("vcard_importar: two imports of the same file left other rows");
    Medida::imprimir(QStringLiteral("vcard_importar"), t.nosso, t.cru);
}

// What the program's way of reading costs a raw program on its own: the same rows through a cursor
// fetched in the program's batches, against one query that gives them all.
void medirCursor(PGconn *bruto)
{
    const QByteArray comum = padraoBusca(QStringLiteral("an"));
    const QByteArray raro = padraoBusca(sobrenomeRaro());
    const struct
    {
        const char *nome;
        QByteArray sql;
        const char *valor;
    } casos[] = {
        {"Carregartudo", TodosContatos, nullptr},
        {"Carregarfiltro_nome_comum", filtroContatos("nome"), comum.constData()},
        {"Carregarfiltro_cidade_raro", filtroContatos("cidade"), raro.constData()},
    };
    for (const auto &caso : casos) {
        LinhasBrutas emLotes;
        LinhasBrutas deUmaVez;
        const Medida::Tempos t = Medida::emTurnos({[&] {
                                                      emLotes = LinhasBrutas();
                                                      emLotes = contatosEmLotes(bruto, caso.sql.constData(), caso.valor);
                                                  }},
                                                  {[&] {
                                                      deUmaVez = LinhasBrutas();
                                                      deUmaVez = contatosBrutos(bruto, caso.sql.constData(), caso.valor);
                                                  }});
        if (emLotes.contagem() != deUmaVez.contagem())
            qFatal("%s: %d rows through the cursor, %d at once", caso.nome, emLotes.contagem(), deUmaVez.contagem());
        std::printf("%s_cursor_cru  cursor=%.1fms  consulta=%.1fms  ratio=%.2f\n", caso.nome, t.nosso, t.cru,
                    t.cru > 0 ? t.nosso / t.cru : 0.0);
        std::fflush(stdout);
    }
}

} // namespace

// N contacts in 100 groups sent from the local file to a throw-away server, the program pointed at it
// through its settings over the server's Unix socket, and each figure against a raw libpq program; the
// first screen also on the local file, in the same run, to compare the two engines. The memory of a full
// list is measured first, before any other list has left freed memory for it to reuse.
int benchServidor(int n)
{
    // Only what the bench sets reaches libpq, and no keyring answers: the password comes from PGPASSWORD.
    for (const QString &variavel : QProcessEnvironment::systemEnvironment().keys())
        if (variavel.startsWith(QLatin1String("PG")))
            qunsetenv(variavel.toUtf8().constData());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QTemporaryDir semSenhas;
    qputenv("PGPASSFILE", QFile::encodeName(semSenhas.filePath(QStringLiteral("nenhum"))));
    ServidorPostgres servidor;
    if (!servidor.falha().isEmpty())
        qFatal("server: %s", qPrintable(servidor.falha()));
    const QString nome = QStringLiteral("bancada");
    if (!servidor.criarBanco(nome))
        qFatal("cannot make the database %s", qPrintable(nome));
    Banco::Servidor destino = servidor.servidor(ServidorPostgres::Dono, ServidorPostgres::SenhaDono, nome);
    destino.endereco = servidor.pastaSocket();

    semearContatos(n, 100);
    Banco::fechar();
    const Banco::Envio envio = Banco::enviarAgenda({Banco::caminhoLocal(), true, Configuracoes::SenhaPadrao}, destino);
    if (!envio.erro.isEmpty() || envio.contatos != n)
        qFatal("send: %s", qPrintable(envio.erro));
    // What autovacuum leaves on a server whose tables were loaded a while ago: statistics for the
    // planner and the visibility map.
    if (!servidor.executar(QStringLiteral("VACUUM ANALYZE"), nome))
        qFatal("VACUUM ANALYZE failed");

    Ambiente::usarServidor(destino);
    ConectarBanco();
    if (Conexao().driverName() != QLatin1String("QPSQL"))
        qFatal("the settings did not open the server");

    PGconn *bruto = conectarBruto(destino);
    const LeitorBruto leitor = [bruto](const char *sql, const char *parametro, int limite) {
        return contatosBrutos(bruto, sql, parametro, limite);
    };
    medirListas(n, leitor);
    medirCursor(bruto);

    // The same first screen from the file the agenda was sent from, right before the server's.
    ServidorConfigurado::escolher(false);
    sqlite3 *arquivo = Medida::abrirBruto(Banco::caminhoLocal());
    const Medida::Tempos noArquivo = medirAberturaContatos(
        QStringLiteral("abrir_lista_arquivo"),
        [arquivo](const char *sql, const char *parametro, int limite) { return contatosBrutos(arquivo, sql, parametro, limite); });
    sqlite3_close(arquivo);
    ServidorConfigurado::escolher(true);

    const Medida::Tempos noServidor = medirPonta(n, leitor);
    std::printf("abrir_lista_contra_arquivo  servidor=%.1fms  arquivo=%.1fms  ratio=%.2f\n", noServidor.nosso,
                noArquivo.nosso, noArquivo.nosso > 0 ? noServidor.nosso / noArquivo.nosso : 0.0);
    std::fflush(stdout);
    medirEstatisticas(n, [bruto](std::string &totais) { return estatisticasBrutas(bruto, totais); });
    medirImportacao(bruto, qMin(n, 100000));
    PQfinish(bruto);
    Banco::fechar();
    return 0;
}

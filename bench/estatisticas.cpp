/*
 * Times the statistics window's load against the same reads made straight through SQLite, and
 * stops the run if the two disagree. The entry point seeds the contacts, opens the local database
 * and hands the raw reading to the measuring function as a callback. Both sides leave their
 * results behind, so the checks run after the timing and the times are printed last.
 */
#include "contatos.h"
#include "semear.h"

#include "banco.h"
#include "frmestagenda.h"
#include "listatabela.h"

#include <QLabel>

#include <sqlite3.h>

#include <string>

namespace {

// The window's statements, in its order: the totals, then each group counted through the index on
// the contacts' folded group key (the group row holds the same key).
LinhasBrutas estatisticasBrutas(sqlite3 *db, std::string &totais)
{
    sqlite3_stmt *st = prepararBruto(db, TotaisContatos);
    if (sqlite3_step(st) == SQLITE_ROW)
        totais = textoTotais(sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1));
    sqlite3_finalize(st);

    LinhasBrutas linhas(2);
    sqlite3_stmt *grupos = prepararBruto(db, "select * from grupo order by \"código\"");
    sqlite3_stmt *contagem = prepararBruto(db, "SELECT count(*) FROM agenda WHERE chave_grupo = ?");
    const int nome = colunaBruta(grupos, "nome");
    const int chave = colunaBruta(grupos, "chave");
    while (sqlite3_step(grupos) == SQLITE_ROW) {
        const std::string_view grupo = textoBruto(grupos, nome);
        linhas.novaLinha(0);
        linhas.celula(grupo);
        const std::string_view dobrado = textoBruto(grupos, chave);
        // One prepared count serves every group. SQLite refuses to bind to a statement that has
        // been stepped and not reset, so without this the previous group's key would stay bound.
        sqlite3_reset(contagem);
        sqlite3_bind_text(contagem, 1, dobrado.data(), int(dobrado.size()), SQLITE_TRANSIENT);
        linhas.celula(sqlite3_step(contagem) == SQLITE_ROW ? textoBruto(contagem, 0) : std::string_view());
    }
    sqlite3_finalize(contagem);
    sqlite3_finalize(grupos);
    return linhas;
}

} // namespace

void medirEstatisticas(int n, const std::function<LinhasBrutas(std::string &totais)> &bruto)
{
    // Built outside the timed lambda, so only carregar() is measured.
    frmestagenda janela;
    LinhasBrutas linhas;
    std::string totais;
    const Medida::Tempos t = Medida::emTurnos({[&] { janela.carregar(); }}, {[&] { linhas = bruto(totais); }});

    // Every seeded contact names an existing group, so the table must add up to all of them.
    const auto *lista = janela.findChild<ListaTabela *>(QStringLiteral("lstgrupo"));
    long soma = 0;
    for (int i = 0; i < lista->contagem(); ++i)
        soma += lista->texto(i, 1).toLong();
    // The 100 matches the group count given to semearContatos, so change both together. With n =
    // 5000, 100 rows must sum to 5000; a cell that is not a number adds 0.
    if (lista->contagem() != 100 || soma != n)
        qFatal("estatisticas: %d groups add up to %ld contacts, 100 and %d expected", lista->contagem(), soma, n);

    const QString rotulo = janela.findChild<QLabel *>(QStringLiteral("lblestbasicas"))->text();
    if (rotulo != QString::fromStdString(totais))
        qFatal("estatisticas: the totals read \"%s\", raw \"%s\"", qPrintable(rotulo), totais.c_str());
    conferir("estatisticas_carregar", lista, linhas);
    Medida::imprimir(QStringLiteral("estatisticas_carregar"), t.nosso, t.cru);
}

int benchEstatisticas(int n)
{
    semearContatos(n, 100);
    sqlite3 *db = Medida::abrirBruto(Banco::caminhoLocal());
    medirEstatisticas(n, [db](std::string &totais) { return estatisticasBrutas(db, totais); });
    // Each raw run finalizes its statements, since sqlite3_close refuses a connection that still
    // has some open.
    sqlite3_close(db);
    return 0;
}

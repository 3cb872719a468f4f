#include "bruto.h"
#include "medida.h"
#include "semear.h"

#include "banco.h"
#include "frmestagenda.h"
#include "listatabela.h"

#include <sqlite3.h>

#include <string>

namespace {

// The window's statements, in its order: the totals, then each group counted through the index on
// the contacts' folded group key (the group row holds the same key). The totals' text is made too, as the window makes its label.
LinhasBrutas estatisticasBrutas(sqlite3 *db, std::string &totais)
{
    sqlite3_stmt *st = prepararBruto(db, "SELECT count(*), count(CASE WHEN tipo = 'f' THEN 1 END) FROM agenda");
    if (sqlite3_step(st) == SQLITE_ROW) {
        const sqlite3_int64 fisicas = sqlite3_column_int64(st, 1);
        totais = "Total de contatos cadastrados: " + std::to_string(sqlite3_column_int64(st, 0))
                 + "\r\n\r\nTotal de Pessoas Físicas: " + std::to_string(fisicas)
                 + "\r\n\r\nTotal de Pessoas Jurídicas: " + std::to_string(sqlite3_column_int64(st, 0) - fisicas);
    }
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
        sqlite3_reset(contagem);
        sqlite3_bind_text(contagem, 1, dobrado.data(), int(dobrado.size()), SQLITE_TRANSIENT);
        linhas.celula(sqlite3_step(contagem) == SQLITE_ROW ? textoBruto(contagem, 0) : std::string_view());
    }
    sqlite3_finalize(contagem);
    sqlite3_finalize(grupos);
    return linhas;
}

} // namespace

int benchEstatisticas(int n)
{
    semearContatos(n, 100);

    frmestagenda janela;
    sqlite3 *db = Medida::abrirBruto(Banco::caminhoLocal());
    LinhasBrutas linhas;
    std::string totais;
    const Medida::Tempos t = Medida::emTurnos({[&] { janela.carregar(); }},
                                              {[&] { linhas = estatisticasBrutas(db, totais); }});
    sqlite3_close(db);

    // Every seeded contact names an existing group, so the table must add up to all of them.
    const auto *lista = janela.findChild<ListaTabela *>(QStringLiteral("lstgrupo"));
    long soma = 0;
    for (int i = 0; i < lista->contagem(); ++i)
        soma += lista->texto(i, 1).toLong();
    if (lista->contagem() != 100 || soma != n)
        qFatal("estatisticas: %d groups add up to %ld contacts, 100 and %d expected", lista->contagem(), soma, n);

    conferir("estatisticas_carregar", lista, linhas);
    Medida::imprimir(QStringLiteral("estatisticas_carregar"), t.nosso, t.cru);
    return 0;
}

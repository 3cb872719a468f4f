#include "medida.h"
#include "semear.h"

#include "banco.h"
#include "frmestagenda.h"
#include "listatabela.h"

#include <sqlite3.h>

#include <cstdio>

namespace {

// The window's figures in one pass over the same rows: contacts per stored group and type. Plain
// grouping is the cheapest form; folding case and the trailing blank would only add to it.
const char *const Agrupada = "SELECT grupo, tipo = 'f', count(*) FROM agenda GROUP BY 1, 2";

} // namespace

int benchEstatisticas(int n)
{
    semearContatos(n, 100);

    frmestagenda janela;
    const double nosso = Medida::milissegundos([&] { janela.carregar(); });

    // Every seeded contact names an existing group, so the table must add up to all of them.
    const auto *lista = janela.findChild<ListaTabela *>(QStringLiteral("lstgrupo"));
    long soma = 0;
    for (int i = 0; i < lista->contagem(); ++i)
        soma += lista->texto(i, 1).toLong();
    if (lista->contagem() != 100 || soma != n) {
        std::fprintf(stderr, "estatisticas: %d grupos somam %ld contatos, esperados 100 e %d\n", lista->contagem(),
                     soma, n);
        return 1;
    }

    sqlite3 *db = Medida::abrirBruto(Banco::caminhoLocal());
    const double bruto = Medida::milissegundos([&] { Medida::lerBruto(db, Agrupada); });
    sqlite3_close(db);

    Medida::imprimir(QStringLiteral("estatisticas_carregar"), nosso, bruto);
    return 0;
}

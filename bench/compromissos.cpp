/*
 * Measures the appointment list and the statistics window against the same reads made directly
 * through SQLite. It seeds `n` appointments around today's date, times full loads in turns with
 * the raw reader, and compares the two sets of rows before printing. The raw connection stays open
 * for all the measures, the last being the opening of the list from the main window's menu.
 */
#include "bruto.h"
#include "medida.h"
#include "ponta.h"
#include "semear.h"

#include "banco.h"
#include "frmcompromisso.h"
#include "frmestcomp.h"
#include "frmprincipal.h"
#include "linhas.h"
#include "listatabela.h"
#include "plataforma.h"
#include "textos.h"

#include <sqlite3.h>

namespace {

// The window's own statement.
const char *const Tudo = "select * from compromisso order by data ASC, codigo";

// The first column of the first row, or -1 when the step gives no row, for an error as well. A
// count cannot be negative, so the caller can test for less than 0.
qint64 contarBruto(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *st = prepararBruto(db, sql.constData());
    const qint64 total = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return total;
}

} // namespace

int benchCompromissos(int n)
{
    // One date serves the seeding, the raw reader and the counts, so a run that crosses midnight
    // still works with a single "today".
    const QDate hoje = Plataforma::atual().agora().date();
    const QByteArray dia = Textos::dataBanco(hoje).toUtf8();
    semearCompromissos(n, QString::fromUtf8(dia));
    sqlite3 *bruto = Medida::abrirBruto(Banco::caminhoLocal());

    {
        frmcompromisso lista;
        auto *tabela = lista.findChild<ListaTabela *>(QStringLiteral("lstcompromisso"));
        // Taken with the window built but its list not yet loaded, so the difference below is the
        // cost of the rows. It is measured on the first load, before reloads can reuse freed
        // memory.
        const double vazio = Medida::memoriaPrivadaMb();
        lista.Carregartudo();
        esperarCarga(tabela);
        // A partial list would give flattering times, so the count is checked before anything is
        // timed.
        if (tabela->contagem() != n)
            qFatal("listed %d of %d appointments", tabela->contagem(), n);
        const double memoria = Medida::memoriaPrivadaMb() - vazio;

        LinhasBrutas linhas;
        // Like the window, the raw side lets go of the rows it holds before it reads the new ones.
        const Medida::Tempos tudo = Medida::emTurnos({[&] {
                                                         lista.Carregartudo();
                                                         esperarCarga(tabela);
                                                     }}, {[&] {
                                                         linhas = LinhasBrutas();
                                                         linhas = compromissosBrutos(bruto, Tudo, hoje);
                                                     }});
        // Compares the rows left by the last run of each side, outside the timed part.
        conferir("Carregartudo", tabela, linhas);
        Medida::imprimir(QStringLiteral("Carregartudo"), tudo.nosso, tudo.cru);

        // The same four counts the statistics window makes.
        const QByteArray contagens[] = {
            "select count(*) from compromisso",
            "select count(*) from compromisso where (data like '" + dia + "')",
            "select count(*) from compromisso where (data like '%" + dia.left(7) + "%')",
            "select count(*) from compromisso where data < '" + dia + "'",
        };
        frmestcomp estatisticas;
        // Each raw run makes all four counts, to match one carregar().
        const Medida::Tempos est = Medida::emTurnos({[&] { estatisticas.carregar(); }}, {[&] {
                                                        for (const QByteArray &sql : contagens)
                                                            if (contarBruto(bruto, sql) < 0)
                                                                qFatal("%s gave no count", sql.constData());
                                                    }});
        Medida::imprimir(QStringLiteral("estatisticas_carregar"), est.nosso, est.cru);
        Medida::imprimirMemoria(QStringLiteral("memoria_lista_completa"), memoria);
    }

    frmprincipal principal;
    medirAbertura(QStringLiteral("abrir_lista"), &principal, "mnucadcomp", "lstcompromisso", colunasCompromisso(),
                  [&](int limite) { return compromissosBrutos(bruto, Tudo, hoje, limite); });
    // The lambda above reads through this connection, so it is closed after the last measure.
    sqlite3_close(bruto);
    return 0;
}

/*
 * Times the contact window against a raw reader passed in as a function, so the same measures
 * serve any engine. medirListas() drives a window directly: full loads, memory and filters.
 * medirPonta() goes through the main window's menu and times up to the paint, with a plain window
 * beside the real one. Results are compared with the raw rows outside the timed parts, and
 * benchContatos() supplies the reader for the local SQLite file.
 */
#include "contatos.h"
#include "ponta.h"
#include "semear.h"

#include "banco.h"
#include "dadoscontato.h"
#include "frmcontato.h"
#include "frmprincipal.h"
#include "janelas.h"
#include "linhas.h"
#include "listatabela.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>

#include <sqlite3.h>

#include <malloc.h>

namespace {

// A keystroke takes a few milliseconds and varies most from run to run: more runs steady its median.
constexpr int VezesTecla = 9;

} // namespace

void definirBusca(QLineEdit *busca, const QString &texto)
{
    // With signals blocked, textChanged reaches no slot and so starts no filter. The events are
    // then processed so that pending work does not fall into a timed part.
    busca->blockSignals(true);
    busca->setText(texto);
    busca->blockSignals(false);
    QCoreApplication::processEvents();
}

// A const at namespace scope is normally private to its source file; the extern declaration in
// contatos.h is what makes this one visible to the others.
const QByteArray TodosContatos = QByteArray("select * from agenda order by ") + OrdemDosContatos;

QByteArray filtroContatos(const char *coluna)
{
    // The column name becomes part of the statement, so it must come from the code; the search
    // text goes through the marker.
    return QByteArray("select * from agenda where ") + coluna + " like ? order by " + OrdemDosContatos;
}

QByteArray padraoBusca(const QString &texto)
{
    // "an" becomes "%an%", a match anywhere in the column. A % or _ in the text keeps its LIKE
    // meaning.
    return ('%' + texto + '%').toUtf8();
}

void medirListas(int n, const LeitorBruto &bruto)
{
    frmcontato janela;
    auto *campo = janela.findChild<QComboBox *>(QStringLiteral("cbotipo"));
    auto *busca = janela.findChild<QLineEdit *>(QStringLiteral("txtbusca"));
    auto *lista = janela.findChild<ListaTabela *>(QStringLiteral("lstcontato"));

    // What ran before (the seeding, a sending to a server) gives its freed memory back first, so the
    // list does not reuse it unseen.
    malloc_trim(0);
    const double vazio = Medida::memoriaPrivadaMb();
    janela.Carregartudo();
    esperarCarga(lista);
    if (lista->contagem() != n)
        qFatal("listed %d of %d contacts", lista->contagem(), n);
    const double memoria = Medida::memoriaPrivadaMb() - vazio;
    // A reload reuses what the last one freed: ten of them leave the process as large as one.
    for (int i = 0; i < 10; ++i) {
        janela.Carregartudo();
        esperarCarga(lista);
    }
    // What the ten reloads added to the first load. If the process held 50 MB empty, 80 after the
    // first load and 82 now, `memoria` is 30 and this is 2.
    const double crescimento = Medida::memoriaPrivadaMb() - vazio - memoria;

    // Like the window, the raw side lets go of the rows it holds before it reads the new ones.
    LinhasBrutas linhas;
    const Medida::Tempos tudo = Medida::emTurnos({[&] {
                                                     janela.Carregartudo();
                                                     esperarCarga(lista);
                                                 }}, {[&] {
                                                     linhas = LinhasBrutas();
                                                     linhas = bruto(TodosContatos.constData(), nullptr, -1);
                                                 }});
    conferir("Carregartudo", lista, linhas);
    Medida::imprimir(QStringLiteral("Carregartudo"), tudo.nosso, tudo.cru);

    auto tecla = [&](const QString &nome, const QString &item, const char *coluna, const QString &texto) {
        // `item` and `coluna` must name the same field: the window filters by the first, the raw
        // statement by the second, and conferir() compares their rows.
        campo->setCurrentText(item);
        definirBusca(busca, texto);
        const QByteArray sql = filtroContatos(coluna);
        const QByteArray valor = padraoBusca(texto);
        const Medida::Tempos t = Medida::emTurnos({[&] {
                                                      janela.Carregarfiltro();
                                                      esperarCarga(lista);
                                                  }}, {[&] {
                                                      linhas = LinhasBrutas();
                                                      linhas = bruto(sql.constData(), valor.constData(), -1);
                                                  }});
        conferir(qPrintable(nome), lista, linhas);
        Medida::imprimir(nome, t.nosso, t.cru);
    };
    tecla(QStringLiteral("Carregarfiltro_nome_raro"), QStringLiteral("Nome do contato"), "nome", sobrenomeRaro());
    tecla(QStringLiteral("Carregarfiltro_nome_comum"), QStringLiteral("Nome do contato"), "nome", QStringLiteral("an"));
    tecla(QStringLiteral("Carregarfiltro_cidade_raro"), QStringLiteral("Cidade"), "cidade", sobrenomeRaro());

    // Measured at the start, before the timed runs could disturb it, and printed here after the
    // times.
    Medida::imprimirMemoria(QStringLiteral("memoria_lista_completa"), memoria);
    Medida::imprimirMemoria(QStringLiteral("memoria_dez_recargas"), crescimento);
}

namespace {

// A key typed at the end of `prefixo` in the search box of the open window, until the filtered list's
// first screen is painted; the plain window's box runs the same statement through the C API on each
// change for the rows of one screen. Our list reads the rest after the paint, untimed, and is checked
// whole.
void medirTecla(const QString &nome, frmcontato *janela, JanelaSimples &simples, const QString &prefixo, QChar letra,
                const LeitorBruto &bruto)
{
    auto *campo = janela->findChild<QComboBox *>(QStringLiteral("cbotipo"));
    auto *busca = janela->findChild<QLineEdit *>(QStringLiteral("txtbusca"));
    auto *lista = janela->findChild<ListaTabela *>(QStringLiteral("lstcontato"));
    campo->setCurrentText(QStringLiteral("Nome do contato"));

    // Each side has its own paint watcher, bound to the name of the view it waits for.
    EsperaPintura nossa(lista->objectName());
    EsperaPintura plana(VistaSimples);
    const Medida::Tempos t = Medida::emTurnos(
        {[&] {
             teclar(busca, letra);
             nossa.esperar();
         },
         [&] {
             // Puts the text back without a query, so each run types the same letter after the
             // same prefix. Arming comes last, or a paint caused by this reset could be taken for
             // the one being timed.
             definirBusca(busca, prefixo);
             assentar();
             nossa.armar(lista);
         }},
        {[&] {
             // The query runs in the textChanged slot that medirPonta() connects; without that
             // connection the key would change the text and read nothing.
             teclar(simples.busca(), letra);
             plana.esperar();
         },
         [&] {
             // Our list may still be reading rows past the first screen; waiting here keeps that
             // work out of the raw side's time.
             esperarCarga(lista);
             definirBusca(simples.busca(), prefixo);
             assentar();
             plana.armar(simples.vista());
         }},
        VezesTecla);

    // The last run may have left rows still loading, and the comparison below needs them all.
    esperarCarga(lista);
    const QByteArray sql = filtroContatos("nome");
    const QByteArray valor = padraoBusca(prefixo + letra);
    conferir(qPrintable(nome), lista, bruto(sql.constData(), valor.constData(), -1));
    Medida::imprimir(nome, t.nosso, t.cru);
}

} // namespace

Medida::Tempos medirAberturaContatos(const QString &nome, const LeitorBruto &bruto)
{
    frmprincipal principal;
    // medirAbertura() chooses the limit, which goes straight to the reader so that the raw side
    // reads no more than it was asked for.
    return medirAbertura(nome, &principal, "mnucadcontato", "lstcontato", colunasContato(),
                         [&](int limite) { return bruto(TodosContatos.constData(), nullptr, limite); });
}

Medida::Tempos medirPonta(int n, const LeitorBruto &bruto)
{
    const Medida::Tempos abertura = medirAberturaContatos(QStringLiteral("abrir_lista"), bruto);

    frmprincipal principal;
    principal.findChild<QAction *>(QStringLiteral("mnucadcontato"))->trigger();
    frmcontato *janela = aberta<frmcontato>();
    auto *lista = janela->findChild<ListaTabela *>(QStringLiteral("lstcontato"));
    EsperaPintura carga(lista->objectName());
    carga.esperar();
    // The first paint comes before the list is complete. The loop ends when `n` rows are there, so
    // `n` must not exceed what the agenda holds.
    while (lista->contagem() < n)
        QCoreApplication::processEvents();

    // Given the size of the real list, so that both views paint the same area; `tela` likewise
    // limits the raw reads to the rows of its first screen.
    JanelaSimples simples(colunasContato(), lista->size());
    const int tela = primeiraTela(lista);
    simples.modelo().definir(bruto(TodosContatos.constData(), nullptr, tela));
    const QByteArray sql = filtroContatos("nome");
    // The slot refers to locals of this function, so it must not outlive them; with `simples` as
    // its context, the connection ends with that window.
    QObject::connect(simples.busca(), &QLineEdit::textChanged, &simples, [&](const QString &texto) {
        simples.modelo().definir(LinhasBrutas());
        // The temporary pattern lives until the end of this statement, so its pointer holds while
        // the reader runs.
        simples.modelo().definir(bruto(sql.constData(), padraoBusca(texto).constData(), tela));
    });
    EsperaPintura plana(VistaSimples);
    simples.show();
    plana.esperar();

    const QString raro = sobrenomeRaro();
    // The surname is split into all but its last letter, already in the box, and that letter, the
    // key typed: "abc" would give "ab" and "c". The common case types "n" after "a", which
    // searches for "an".
    medirTecla(QStringLiteral("tecla_rara"), janela, simples, raro.chopped(1), raro.back(), bruto);
    medirTecla(QStringLiteral("tecla_comum"), janela, simples, QStringLiteral("a"), u'n', bruto);
    janela->close();
    return abertura;
}

int benchContatos(int n)
{
    semearContatos(n, 100);
    sqlite3 *arquivo = Medida::abrirBruto(Banco::caminhoLocal());
    // Captures the connection pointer by value but does not own it, so the file is closed only
    // after both measures have finished with the reader.
    const LeitorBruto bruto = [arquivo](const char *sql, const char *parametro, int limite) {
        return contatosBrutos(arquivo, sql, parametro, limite);
    };
    medirListas(n, bruto);
    medirPonta(n, bruto);
    sqlite3_close(arquivo);
    return 0;
}

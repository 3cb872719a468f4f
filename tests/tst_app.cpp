/*
 * Tests the main window from outside: it fires the menu actions, toolbar buttons and shortcuts and
 * checks which windows, dialogs, addresses or programs result, then covers backup, restore and the
 * command line. Actions are found by object name, so those names tie the rows here to the window.
 * PlataformaFalsa takes file names from textos and button answers from respostas, which must be
 * queued before the action is triggered, and records messages, dialogs, addresses and programs.
 * Tests that need data put rows in the database before the window loads them.
 */
#include "ambiente.h"
#include "plataformafalsa.h"

#include "conexao.h"

#include <fcntl.h>
#include <unistd.h>
#include "configuracoes.h"
#include "frmcadcompromisso.h"
#include "frmcadcontato.h"
#include "frmcompromisso.h"
#include "frmcontato.h"
#include "frmestagenda.h"
#include "frmalerta.h"
#include "frmaniversariantes.h"
#include "frmanotacoes.h"
#include "frmcalculardias.h"
#include "frmcalendario.h"
#include "frmdespertador.h"
#include "frmestcomp.h"
#include "frmgrupo.h"
#include "frmjurosdesconto.h"
#include "frmjurosparcelado.h"
#include "frmrede.h"
#include "frmretagenda.h"
#include "frmprincipal.h"
#include "frmsobre.h"
#include "servidorconfigurado.h"
#include "janelas.h"
#include "linhacomando.h"
#include "listatabela.h"

#include <QApplication>
#include <QDir>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QLabel>
#include <QProcess>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>

#include <sqlite3.h>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <QToolButton>

#include <functional>

// acao finds an action by its object name and gives null for an unknown one. In tests with a
// column also called acao, the local variable hides it, hence the calls through this->acao.
class tst_app : public QObject
{
    Q_OBJECT

    QAction *acao(frmprincipal &p, const QString &nome) { return p.findChild<QAction *>(nome); }

private slots:
    // Runs before each data row as well as each test, so settings and databases touched by one row
    // are cleaned before the next.
    void init() { Ambiente::limpar(); }

    void menus();
    void sobre();
    void atalhosDosLancadores();
    void barraDeFerramentas();
    void paginasDoFabricante_data();
    void paginasDoFabricante();
    void programasDoSistema();
    void regraDoBotaoDeDoacao_data();
    void regraDoBotaoDeDoacao();
    void cadastrarContatoRecarregaAMesmaJanela();
    void entradasAbremJanelas_data();
    void entradasAbremJanelas();
    void ferramentasAbremCalculadoras_data();
    void ferramentasAbremCalculadoras();
    void menusPeloTeclado();
    void finalizar();
    void semBancoAoIniciar();
    void linhaDeComando_data();
    void linhaDeComando();
    void bancoDaLinhaDeComando();
    void opcoesDoQt_data();
    void opcoesDoQt();
    void linhaDeComandoSemTela_data();
    void linhaDeComandoSemTela();
    void bancoComNomeForaDoUtf8_data();
    void bancoComNomeForaDoUtf8();
    void fazerCopiaDeSeguranca();
    void restaurarCopiaDeSeguranca();
    void janelasSemCorte_data();
    void janelasSemCorte();
    void menuBackupContatos();
};

namespace {

// Captions of a menu, submenus in brackets, separators as "-".
QString descrever(QMenu *menu)
{
    // Calls itself for submenus, so a nested menu comes out as mnuretagenda=Agenda de
    // contato[mnuretaggeral=Geral,...]. The result holds names, captions, order and separators in
    // one string.
    QStringList partes;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            partes << QStringLiteral("-");
        else if (a->menu())
            partes << a->menu()->objectName() + u'=' + a->text() + u'[' + descrever(a->menu()) + u']';
        else
            partes << a->objectName() + u'=' + a->text();
    }
    return partes.join(u',');
}

} // namespace

void tst_app::sobre()
{
    PlataformaFalsa plataforma;
    // Set by the test so that the name label has a known version to show, whatever the build's own
    // is.
    QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
    frmprincipal p;
    p.findChild<QAction *>(QStringLiteral("mnusobre"))->trigger();
    QWidget *janela = aberta<frmsobre>();
    QVERIFY(janela);
    QCOMPARE(janela->windowTitle(), QStringLiteral("Sobre o Lumaro"));
    const auto texto = [janela](const char *nome) { return janela->findChild<QLabel *>(QString::fromLatin1(nome))->text(); };
    QCOMPARE(texto("lblnome"), QStringLiteral("Lumaro 9.8.7"));
    QVERIFY(texto("lbllicenca").startsWith(QStringLiteral("Copyright © ")));
    // The same test runs against a configured server or the local SQLite file. For the server just
    // the beginning of the text is fixed, so major versions 10 to 19 pass.
    if (ServidorConfigurado::escolhido()) {
        QVERIFY2(texto("lbldados").startsWith(QStringLiteral("servidor ")), qPrintable(texto("lbldados")));
        QVERIFY2(texto("lblmotor").startsWith(QStringLiteral("PostgreSQL 1")), qPrintable(texto("lblmotor")));
    } else {
        QCOMPARE(texto("lbldados"), QDir::toNativeSeparators(Banco::caminhoLocal()));
        // Compared with the SQLite library linked into this test, so the window has to report the
        // version in use and not a written constant.
        QCOMPARE(texto("lblmotor"), QStringLiteral("SQLite ") + QString::fromLatin1(sqlite3_libversion()));
    }
    // The folder of the settings file is shown, not the file itself.
    QCOMPARE(texto("lblconfiguracoes"),
             QDir::toNativeSeparators(QFileInfo(QSettings(QStringLiteral("Lumaro"), QStringLiteral("Lumaro")).fileName()).absolutePath()));
    // Paths and names come from outside: never read as rich text.
    for (const char *nome : {"lblnome", "lbldados", "lblmotor", "lblconfiguracoes"})
        QCOMPARE(janela->findChild<QLabel *>(QString::fromLatin1(nome))->textFormat(), Qt::PlainText);
    // Escape closes the window; the wait lets a later deletion through the event loop finish.
    QTest::keyClick(janela, Qt::Key_Escape);
    QTRY_VERIFY(!aberta<frmsobre>());
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_app::atalhosDosLancadores()
{
    PlataformaFalsa plataforma;
    frmprincipal p;
    p.show();
    // Shortcuts go to the active window, so the main window has to be active before the keys are
    // sent.
    QVERIFY(QTest::qWaitForWindowActive(&p));
    QTest::keyClick(&p, Qt::Key_1, Qt::ControlModifier);
    QTRY_VERIFY(aberta<frmcontato>());
    aberta<frmcontato>()->close();
    // The list window took the activation; without this second wait, Ctrl+2 could be sent before
    // the main window has it back.
    QVERIFY(QTest::qWaitForWindowActive(&p));
    QTest::keyClick(&p, Qt::Key_2, Qt::ControlModifier);
    QTRY_VERIFY(aberta<frmcompromisso>());
    aberta<frmcompromisso>()->close();
    QVERIFY(plataforma.mensagens.isEmpty());
}

// Compares the whole menu tree as text, one string for each top menu. Adding, moving or renaming
// an entry, or dropping a separator, has to be repeated in the expected list.
void tst_app::menus()
{
    frmprincipal p;
    QCOMPARE(p.windowTitle(), QStringLiteral("Lumaro"));
    QStringList topo;
    for (QAction *a : p.menuBar()->actions())
        topo << a->menu()->objectName() + u'=' + a->text() + u'[' + descrever(a->menu()) + u']';
    QCOMPARE(topo, QStringList({
        "mnuprincipal=..:: Principal[mnucadcontato=Cadastrar Contato,-,nugrupocont=Cadastrar grupo de contato,-,"
        "mnucadcomp=Cadastrar compromisso,-,mnucaddesp=Cadastrar despertador,-,mnuanotacoes=Cadastrar anotações,-,"
        "mnufim=Finalizar software]",
        "mnurelatorio=Relatórios[mnuretagenda=Agenda de contato[mnuretaggeral=Geral,mnuretagpf=Pessoa Física,"
        "mnuretagpj=Pessoa Jurídica],-,mnuretcomp=Compromissos[mnucompgerl=Geral,mnucompdia=Do dia,mnucompmes=Do mês],-,"
        "mnuretniver=Aniversariantes]",
        "mnuest=Estatísticas[mnuestcontato=Agenda de contatos,-,mnuestcomp=Compromissos]",
        "mnubackup=Backup[mnufazercopia=Fazer cópia de segurança…,mnurestaurarcopia=Restaurar cópia de segurança…,"
        "mnuenviaragenda=Enviar agenda para o servidor…,"
        "mnuimportarcontatos=Importar contatos (vCard, CSV)…,mnuexportarcontatos=Exportar contatos em vCard…]",
        "mnuferramentas=Ferramentas[mnurede=Trabalhar em rede,-,mnucalendario=Calendário,-,frmcalcjuros=Calculo de juros,-,"
        "mnucalparcelas=Calculadora de juros em parcelas,-,mnucalcdias=Calculadora de dias,-,mnucalc=Calculadora,-,"
        "mnunotepad=Bloco de notas]",
        "mnuajuda=Ajuda[mnusoftware=O software,-,mnusuporte=Suporte Técnico,mnufaleconosco=Fale conosco,-,"
        "mnunewsletter=Newsletter (boletim de novidades),-,mnusite=Visite nosso site,-,mnusobre=Sobre o Lumaro]",
    }));
    // The status bar is expected to hold this greeting in the first label found in it.
    QCOMPARE(p.statusBar()->findChild<QLabel *>()->text(), QStringLiteral("Seja bem vindo ao software"));
    QCOMPARE(p.findChild<QPushButton *>(QStringLiteral("cmdregistrar"))->text(), QStringLiteral("Faça Uma Doação"));
}

void tst_app::barraDeFerramentas()
{
    PlataformaFalsa plataforma;
    frmprincipal p;
    auto *barra = p.findChild<QToolBar *>(QStringLiteral("tbrbarra"));
    QStringList botoes;
    // The caption is joined with the action's data, the short key stored beside it, so both are
    // checked along with the order.
    for (QAction *a : barra->actions())
        botoes << a->text() + u'|' + a->data().toString();
    QCOMPARE(botoes, QStringList({"Agenda de Contatos|contato", "Compromissos|compromisso",
                                  "Aniversariantes|aniversariante", "Despertador|despertador", "Anotações|anotacoes",
                                  "FAÇA UMA DOAÇÃO|comprar", "Fechar|fechar"}));
    // Index 5 is the sixth button, the donation one in the list above.
    QCOMPARE(barra->actions()[5]->toolTip(), QStringLiteral("COLABORE CONOSCO E AJUDE A MANTER O SOFTWARE ATUALIZADO"));
    QCOMPARE(barra->height(), 54);

    // Triggering the first button shows that the toolbar opens windows by itself, without going
    // through the menu.
    barra->actions()[0]->trigger();
    QVERIFY(aberta<frmcontato>());
    QVERIFY(aberta<frmcontato>()->isVisible());
}

// Each row pairs an action or button with the full address expected from it. Two menu entries
// share the bare site address, and the donation button alone adds a slash to it.
void tst_app::paginasDoFabricante_data()
{
    QTest::addColumn<QString>("acao");
    QTest::addColumn<QString>("endereco");
    QTest::newRow("O software") << "mnusoftware" << "https://agenda.example";
    QTest::newRow("Suporte") << "mnusuporte" << "https://agenda.example/suporte.aspx";
    QTest::newRow("Fale conosco") << "mnufaleconosco" << "https://agenda.example/contato.aspx";
    QTest::newRow("Newsletter") << "mnunewsletter" << "https://agenda.example/newsletter.aspx";
    QTest::newRow("Site") << "mnusite" << "https://agenda.example";
    QTest::newRow("Doação na barra") << "tbcomprar" << "https://agenda.example/produtos/lumaro/comprar.aspx";
    QTest::newRow("Botão de doação") << "cmdregistrar" << "https://agenda.example/";
}

void tst_app::paginasDoFabricante()
{
    QFETCH(QString, acao);
    QFETCH(QString, endereco);
    PlataformaFalsa plataforma;
    plataforma.abrirFunciona = false; // a failure stays silent
    // The site address is a setting and the pages are added to it, so the rows can expect a
    // made-up host.
    Configuracoes::gravar(Configuracoes::EnderecoSite, QStringLiteral("https://agenda.example"));
    frmprincipal p;
    // cmdregistrar is a push button and the other names are actions, so the button is looked for
    // first and the action used when there is none.
    if (auto *botao = p.findChild<QPushButton *>(acao))
        botao->click();
    else
        this->acao(p, acao)->trigger();
    // Comparing the whole list also shows that one click opens one address and no more.
    QCOMPARE(plataforma.enderecos, QList<QUrl>({QUrl(endereco)}));
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_app::programasDoSistema()
{
    PlataformaFalsa plataforma;
    frmprincipal p;
    acao(p, QStringLiteral("mnucalc"))->trigger();
    acao(p, QStringLiteral("mnunotepad"))->trigger();
    QCOMPARE(plataforma.programas.size(), 2);
    // Checked with contains, so the entry may name other programs besides this one.
    QVERIFY(plataforma.programas[0].contains(QStringLiteral("gnome-calculator")));
    QVERIFY(plataforma.programas[1].contains(QStringLiteral("gedit")));
    // None of them is installed in the fake: still no message.
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_app::regraDoBotaoDeDoacao_data()
{
    QTest::addColumn<int>("largura");
    QTest::newRow("larga") << 1200;
    QTest::newRow("estreita") << 700;
    // Narrower than the 208 pixels kept from the right edge: if the frame adds nothing, x is 150 -
    // 208 = -58, and the rule still holds with a negative place.
    QTest::newRow("mais estreita que o recuo") << 150;
}

void tst_app::regraDoBotaoDeDoacao()
{
    QFETCH(int, largura);
    frmprincipal p;
    // Without lifting the minimum size, the window could refuse the 150 pixel row and be tested at
    // another width.
    p.setMinimumSize(0, 0);
    p.resize(largura, 500);
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    auto *botao = p.findChild<QPushButton *>(QStringLiteral("cmdregistrar"));
    // Measured from the width with the frame, so a frameless 1200 pixel window puts the button at
    // 1200 - 208 = 992.
    QCOMPARE(botao->x(), p.frameGeometry().width() - 208);
    // Its top stays 840 twips below the menu bar, just under the toolbar.
    QCOMPARE(botao->mapTo(&p, QPoint(0, 0)).y(), p.menuBar()->height() + 56);
    // The 56 pixels are the 840 twips at 15 twips to the pixel; this line makes sure that they
    // really clear the toolbar.
    QVERIFY(botao->mapTo(&p, QPoint(0, 0)).y() >= p.findChild<QToolBar *>()->geometry().bottom());
}

// A second choice of the menu entry must reuse the open list and load it again, not open a second
// one.
void tst_app::cadastrarContatoRecarregaAMesmaJanela()
{
    PlataformaFalsa plataforma;
    frmprincipal p;
    Ambiente::executar(QStringLiteral("INSERT INTO agenda (nome) VALUES ('Ana')"));
    acao(p, QStringLiteral("mnucadcontato"))->trigger();
    frmcontato *lista = aberta<frmcontato>();
    QVERIFY(lista);
    // Written straight to the database, so the open list cannot know of Bruno until it reloads.
    Ambiente::executar(QStringLiteral("INSERT INTO agenda (nome) VALUES ('Bruno')"));
    acao(p, QStringLiteral("mnucadcontato"))->trigger();
    QCOMPARE(aberta<frmcontato>(), lista);
    QCOMPARE(lista->findChild<ListaTabela *>()->contagem(), 2);
    const auto janelas = QApplication::topLevelWidgets();
    // Counts hidden windows too, since topLevelWidgets returns them as well; a second list that
    // was made and not shown would be caught.
    QCOMPARE(std::count_if(janelas.begin(), janelas.end(),
                           [](QWidget *w) { return qobject_cast<frmcontato *>(w) != nullptr; }),
             1);
}

// The texts expected here depend on the single contact, group and appointment that
// entradasAbremJanelas inserts, and on the fake date of 31 December 2026.
void tst_app::entradasAbremJanelas_data()
{
    QTest::addColumn<QString>("acao");
    QTest::addColumn<QString>("janela");
    QTest::addColumn<QString>("carregado"); // a text the loaded window shows, "" when it loads nothing
    QTest::newRow("contatos") << "mnucadcontato" << "frmcontato" << "Ana";
    QTest::newRow("contatos na barra") << "tbcontato" << "frmcontato" << "Ana";
    QTest::newRow("grupos") << "nugrupocont" << "frmgrupo" << "Amigos";
    QTest::newRow("compromissos") << "mnucadcomp" << "frmcompromisso" << "Dentista";
    QTest::newRow("compromissos na barra") << "tbcompromisso" << "frmcompromisso" << "Dentista";
    QTest::newRow("estatísticas de contatos") << "mnuestcontato" << "frmestagenda" << "Total de contatos cadastrados: 1";
    QTest::newRow("estatísticas de compromissos") << "mnuestcomp" << "frmestcomp" << "Total de compromissos cadastrados: 1";
    QTest::newRow("despertador") << "mnucaddesp" << "frmdespertador" << "EX:  19:50";
    QTest::newRow("despertador na barra") << "tbdespertador" << "frmdespertador" << "EX:  19:50";
    QTest::newRow("anotações") << "mnuanotacoes" << "frmanotacoes" << "dezembro";
    QTest::newRow("anotações na barra") << "tbanotacoes" << "frmanotacoes" << "dezembro";
    QTest::newRow("trabalhar em rede") << "mnurede" << "frmrede" << "Arquivo do banco de dados:";
    // The one contact inserted gives the total of 1. It has tipo 'f', which is why the report on
    // people finds it as well.
    QTest::newRow("relatório geral de contatos") << "mnuretaggeral" << "frmretagenda" << "Total de contatos: 1";
    QTest::newRow("relatório de pessoas") << "mnuretagpf" << "frmretagenda" << "Total de contatos encontrados: 1";
    // Ana is not a company, so this report has no contact to show and the row looks for its
    // heading instead.
    QTest::newRow("relatório de empresas") << "mnuretagpj" << "frmretagenda"
                                           << "Exibindo todos os contatos de pessoa jurídica";
    QTest::newRow("relatório geral de compromissos") << "mnucompgerl" << "frmretcompromisso" << "Dentista";
    // The appointment is on 5 January 2027, outside both the fake day and the fake month, so this
    // row and the next one look for headings.
    QTest::newRow("compromissos do dia") << "mnucompdia" << "frmretcompromisso"
                                         << "Mostrando todos os compromissos de hoje - quinta-feira, 31 de dezembro de 2026";
    QTest::newRow("compromissos do mês") << "mnucompmes" << "frmretcompromisso"
                                         << "Mostrando todos os compromissos do mês - dezembro";
    QTest::newRow("aniversariantes") << "mnuretniver" << "frmaniversariantes" << "Aniversariantes do mês de Dezembro";
    QTest::newRow("aniversariantes na barra") << "tbaniversariante" << "frmaniversariantes"
                                              << "Aniversariantes do mês de Dezembro";
}

void tst_app::entradasAbremJanelas()
{
    QFETCH(QString, acao);
    QFETCH(QString, janela);
    QFETCH(QString, carregado);
    PlataformaFalsa plataforma;
    // Inserted before the main window acts, so each loader finds them on its first run.
    Ambiente::executar(QStringLiteral("INSERT INTO agenda (nome, tipo) VALUES ('Ana', 'f')"));
    Ambiente::executar(QStringLiteral("INSERT INTO grupo (nome) VALUES ('Amigos')"));
    Ambiente::executar(QStringLiteral("INSERT INTO compromisso (Data, hora, Titulo, local, descricao)"
                                      " VALUES ('2027/01/05', '10:00 ', 'Dentista', ' ', ' ')"));
    frmprincipal p;
    this->acao(p, acao)->trigger();
    const auto janelas = QApplication::topLevelWidgets();
    // Looks for a visible window by object name, which spares a switch over the window classes and
    // passes over hidden windows.
    const auto achada = std::find_if(janelas.begin(), janelas.end(), [&](QWidget *w) {
        return w->isVisible() && w->objectName() == janela;
    });
    QVERIFY(achada != janelas.end());
    // What the window shows after its loader ran: a list cell or a label.
    QStringList textos;
    // Gathers the cells of all lists in the window, row by row, whichever column the expected text
    // is in.
    for (auto *lista : (*achada)->findChildren<ListaTabela *>())
        for (int i = 0; i < lista->contagem(); ++i)
            for (int c = 0; c < lista->colunas(); ++c)
                textos << lista->texto(i, c);
    // A label may hold several lines separated by CR LF. Splitting them lets a row name a single
    // line of the text.
    for (auto *rotulo : (*achada)->findChildren<QLabel *>())
        textos << rotulo->text().split(QStringLiteral("\r\n"));
    // On a string list, contains compares whole entries, so a cell or label line must match
    // completely. On failure the message prints all the texts found.
    QVERIFY2(textos.contains(carregado), qPrintable(textos.join(u'|')));
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_app::ferramentasAbremCalculadoras_data()
{
    QTest::addColumn<QString>("acao");
    QTest::addColumn<QString>("janela");
    QTest::addColumn<QString>("titulo");
    QTest::newRow("calendário") << "mnucalendario" << "frmcalendario" << "Calendário";
    // The action is called frmcalcjuros but the window it opens is frmjurosdesconto; both names
    // are needed as they are.
    QTest::newRow("juros") << "frmcalcjuros" << "frmjurosdesconto" << "Calculo de juros e descontos";
    QTest::newRow("parcelas") << "mnucalparcelas" << "frmjurosparcelado" << "Calculo de juro em parcelas";
    QTest::newRow("dias") << "mnucalcdias" << "frmcalculardias" << "Calculo de dias";
}

void tst_app::ferramentasAbremCalculadoras()
{
    QFETCH(QString, acao);
    QFETCH(QString, janela);
    QFETCH(QString, titulo);
    PlataformaFalsa plataforma;
    frmprincipal p;
    QAction *entrada = this->acao(p, acao);
    QVERIFY(entrada->isEnabled());
    // A second choice brings the same window forward.
    entrada->trigger();
    entrada->trigger();
    QStringList abertas;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == janela)
            abertas << w->windowTitle();
    // Two triggers and a list with one title: the second choice did not open another window.
    QCOMPARE(abertas, QStringList({titulo}));
    QVERIFY(plataforma.mensagens.isEmpty());
    // The calculators work without data, so using them must not open the database.
    QVERIFY(!Conexao().isOpen());
}

void tst_app::menusPeloTeclado()
{
    frmprincipal p;
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    p.activateWindow();
    // Key handling in the menu bar depends on the window being active, and activation arrives
    // later from the window system.
    QTRY_VERIFY(p.isActiveWindow());
    QTest::keyClick(&p, Qt::Key_F10);
    // Retried, because the menu bar may take up the key after keyClick has returned.
    QTRY_COMPARE(p.menuBar()->activeAction(), p.menuBar()->actions().first());
}

void tst_app::finalizar()
{
    for (const char *nome : {"mnufim", "tbfechar"}) {
        // Made on the heap with WA_DeleteOnClose, since a window on the stack must not delete
        // itself. The QPointer then shows that the action really closed it.
        auto *p = new frmprincipal;
        p->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<frmprincipal> vivo(p);
        p->show();
        acao(*p, QString::fromLatin1(nome))->trigger();
        QTRY_VERIFY(!vivo);
    }
}

// Showing the main window must neither open nor create a database; that is left to the first
// window that loads data.
void tst_app::semBancoAoIniciar()
{
    frmprincipal p;
    p.show();
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    QVERIFY(!Conexao().isOpen());
    QVERIFY(!QFile::exists(Banco::caminhoLocal()));
}

void tst_app::fazerCopiaDeSeguranca()
{
    PlataformaFalsa plataforma;
    ConectarBanco();
    // One known row, so that the copy can be checked by its contents and not just by its
    // existence.
    QVERIFY(Banco::gravar(QStringLiteral("INSERT INTO agenda (nome) VALUES ('Ana')"), {}, nullptr));
    QTemporaryDir pasta;
    const QString destino = pasta.filePath(QStringLiteral("minha-copia.mdb"));
    frmprincipal p;

    // Cancelling the dialog does nothing.
    acao(p, QStringLiteral("mnufazercopia"))->trigger();
    // No file name was queued, so the dialog counts as cancelled: it is recorded, but no message
    // follows.
    QCOMPARE(plataforma.dialogos.size(), 1);
    const auto &dialogo = plataforma.dialogos.first();
    QCOMPARE(dialogo.tipo, QStringLiteral("salvar"));
    QCOMPARE(dialogo.titulo, QStringLiteral("Fazer cópia de segurança"));
    QCOMPARE(dialogo.texto, QStringLiteral("Cópia de segurança do Lumaro|*.mdb"));
    // The proposed name carries the date of the fake clock.
    QCOMPARE(dialogo.proposto, QStringLiteral("lumaro-2026-12-31.mdb"));
    QVERIFY(plataforma.mensagens.isEmpty());

    // The queued path is the answer the next file dialog gives.
    plataforma.textos.enqueue(destino);
    acao(p, QStringLiteral("mnufazercopia"))->trigger();
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens.first().texto, QStringLiteral("A cópia de segurança foi gravada em ") + destino + u'.');
    QCOMPARE(plataforma.mensagens.first().titulo, QStringLiteral("Backup"));
    QCOMPARE(plataforma.mensagens.first().icone, QMessageBox::Information);
    // The copy is opened under a connection name of its own, with the default password, so the
    // program's own connection is left alone. An empty result means it opened.
    QVERIFY(Banco::abrir(QStringLiteral("copia"), destino, Configuracoes::SenhaPadrao, false).isEmpty());
    {
        // The braces end the query and its database handle before removeDatabase, which Qt
        // requires: a connection still in use leaves its queries invalid.
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("copia")));
        QVERIFY(q.exec(QStringLiteral("select nome from agenda")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Ana"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("copia"));

    // The folder falta does not exist, so the copy cannot be created and the failure path is
    // taken.
    plataforma.textos.enqueue(pasta.filePath(QStringLiteral("falta/copia.mdb")));
    acao(p, QStringLiteral("mnufazercopia"))->trigger();
    QCOMPARE(plataforma.mensagens.size(), 2);
    // Just the beginning is compared; the rest of the message may name the path and the cause.
    QVERIFY2(plataforma.mensagens.last().texto.startsWith(
                 QStringLiteral("Ocorreu o seguinte erro ao tentar fazer a cópia de segurança: não foi possível criar")),
             qPrintable(plataforma.mensagens.last().texto));
    QCOMPARE(plataforma.mensagens.last().icone, QMessageBox::Critical);
}

// Goes through a refused restore, an accepted one, a file that is no database, and a damaged
// current database. The list stays open throughout, to show that it follows the data.
void tst_app::restaurarCopiaDeSeguranca()
{
    PlataformaFalsa plataforma;
    QTemporaryDir pasta;
    const QString copia = pasta.filePath(QStringLiteral("copia.mdb"));
    // The copy is taken between two writes, so it holds "Da cópia" while the current file holds
    // "Atual". The name then tells which of the two is in use.
    ConectarBanco();
    QVERIFY(Banco::gravar(QStringLiteral("INSERT INTO agenda (nome) VALUES ('Da cópia')"), {}, nullptr));
    QVERIFY(Banco::copiarPara(copia, nullptr));
    QVERIFY(Banco::gravar(QStringLiteral("UPDATE agenda SET nome = 'Atual'"), {}, nullptr));

    frmprincipal p;
    frmcontato *lista = mostrar<frmcontato>();
    lista->Carregartudo();
    auto *lstcontato = lista->findChild<ListaTabela *>(QStringLiteral("lstcontato"));
    QCOMPARE(lstcontato->texto(0, 1), QStringLiteral("Atual"));

    // Answering "Não" changes nothing.
    plataforma.textos.enqueue(copia);
    plataforma.respostas.enqueue(QMessageBox::No);
    acao(p, QStringLiteral("mnurestaurarcopia"))->trigger();
    QCOMPARE(plataforma.dialogos.first().titulo, QStringLiteral("Restaurar cópia de segurança"));
    QCOMPARE(plataforma.dialogos.first().tipo, QStringLiteral("abrir"));
    QCOMPARE(plataforma.mensagens.size(), 1);
    const auto &pergunta = plataforma.mensagens.first();
    QCOMPARE(pergunta.texto, QStringLiteral("Os dados atuais serão substituídos pelos da cópia de segurança ") + copia
                                 + QStringLiteral(". Deseja continuar?"));
    QCOMPARE(pergunta.icone, QMessageBox::Question);
    QCOMPARE(pergunta.botoes, QMessageBox::Yes | QMessageBox::No);
    // Read from the database and not from the list, to show that the refusal left the data itself
    // alone.
    QCOMPARE(Ambiente::ler(QStringLiteral("select nome from agenda")).toString(), QStringLiteral("Atual"));

    // A restore takes two answers, the file name and then the button, from separate queues.
    plataforma.textos.enqueue(copia);
    plataforma.respostas.enqueue(QMessageBox::Yes);
    acao(p, QStringLiteral("mnurestaurarcopia"))->trigger();
    // Three messages in all: the question answered with No, the question answered with Yes, and
    // the result.
    QCOMPARE(plataforma.mensagens.size(), 3);
    // The replaced file is kept in the same folder, named after the fake clock: 2026-12-31 at
    // 10:00:00 gives 2026-12-31-100000.
    const QString anterior = QFileInfo(Banco::caminhoLocal()).absolutePath() + QStringLiteral("/dados-2026-12-31-100000.mdb");
    QCOMPARE(plataforma.mensagens.last().texto,
             QStringLiteral("A cópia de segurança foi restaurada. Os dados anteriores foram guardados em ") + anterior
                 + u'.');
    // The open list shows the restored data.
    QCOMPARE(lstcontato->texto(0, 1), QStringLiteral("Da cópia"));
    QVERIFY(QFile::exists(anterior));

    // A file that is not a database of ours is refused before any question.
    QFile texto(pasta.filePath(QStringLiteral("notas.mdb")));
    // A text file with the right extension, so it is refused for its contents and not for its
    // name.
    QVERIFY(texto.open(QIODevice::WriteOnly));
    texto.write("notas");
    texto.close();
    // No button answer is queued, because the refusal has to come before the question. The count
    // then goes from 3 to 4 with the error alone.
    plataforma.textos.enqueue(texto.fileName());
    acao(p, QStringLiteral("mnurestaurarcopia"))->trigger();
    QCOMPARE(plataforma.mensagens.size(), 4);
    QCOMPARE(plataforma.mensagens.last().texto,
             QStringLiteral("Ocorreu o seguinte erro ao tentar restaurar a cópia de segurança: a cópia ")
                 + texto.fileName() + QStringLiteral(" não pode ser restaurada: o arquivo não é um banco de dados."));
    QCOMPARE(plataforma.mensagens.last().titulo, QStringLiteral("Erro"));

    // A current file that no longer opens is replaced too, and kept as it was.
    Ambiente::danificar(0, 100);
    // The damaged file is expected to begin with 100 bytes of 0xFF. Their hash is compared below
    // with the same stretch of the kept file, to show that it was stored unchanged.
    const QByteArray danificado = QCryptographicHash::hash(QByteArray(100, '\xff'), QCryptographicHash::Sha256);
    // Cleared so that the count below starts again: one question and one result make 2.
    plataforma.mensagens.clear();
    plataforma.textos.enqueue(copia);
    plataforma.respostas.enqueue(QMessageBox::Yes);
    acao(p, QStringLiteral("mnurestaurarcopia"))->trigger();
    QCOMPARE(plataforma.mensagens.size(), 2);
    // The clock has not moved since the first restore, so the plain name is taken and the second
    // kept file gets "-2" instead of overwriting the first.
    const QString guardado = QFileInfo(Banco::caminhoLocal()).absolutePath() + QStringLiteral("/dados-2026-12-31-100000-2.mdb");
    QCOMPARE(plataforma.mensagens.last().texto,
             QStringLiteral("A cópia de segurança foi restaurada. Os dados anteriores foram guardados em ") + guardado
                 + u'.');
    QFile copiaDoDanificado(guardado);
    QVERIFY(copiaDoDanificado.open(QIODevice::ReadOnly));
    QCOMPARE(QCryptographicHash::hash(copiaDoDanificado.read(100), QCryptographicHash::Sha256), danificado);
    // The open list recovers too: it shows the restored data although the file under it had been
    // damaged.
    QCOMPARE(lstcontato->texto(0, 1), QStringLiteral("Da cópia"));
}

// Each row gives the arguments as typed, program name first, the decision expected, and a piece of
// the text that goes with it.
void tst_app::linhaDeComando_data()
{
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<LinhaDeComando::Acao>("acao");
    QTest::addColumn<QString>("trecho");
    using A = LinhaDeComando::Acao;
    QTest::newRow("nenhuma opção") << QStringList{"lumaro"} << A::Executar << "";
    QTest::newRow("--help") << QStringList{"lumaro", "--help"} << A::Mostrar << "--banco <ARQUIVO>";
    QTest::newRow("-h") << QStringList{"lumaro", "-h"} << A::Mostrar << "Mostra esta ajuda e sai.";
    QTest::newRow("--version") << QStringList{"lumaro", "--version"} << A::Mostrar << "Lumaro 9.8.7\n";
    // The request for the version is answered although the file named after it does not exist, so
    // that file is not what decides the outcome.
    QTest::newRow("-v antes de --banco") << QStringList{"lumaro", "-v", "--banco", "/nao/existe.mdb"} << A::Mostrar
                                       << "Lumaro 9.8.7\n";
    QTest::newRow("opção desconhecida") << QStringList{"lumaro", "--rede"} << A::Erro << "'rede'";
    QTest::newRow("banco sem arquivo") << QStringList{"lumaro", "--banco"} << A::Erro << "'--banco'";
    // The expected piece runs over the line break, so it also holds the hint about --help on the
    // second line.
    QTest::newRow("argumento solto") << QStringList{"lumaro", "dados.mdb"} << A::Erro
                                     << "lumaro: argumento inesperado: dados.mdb\nUse \"lumaro --help\"";
    QTest::newRow("arquivo inexistente") << QStringList{"lumaro", "--banco", "/nao/existe/dados.mdb"} << A::Erro
                                         << "lumaro: o arquivo /nao/existe/dados.mdb não foi encontrado.\n";
    // The path exists but is a folder, and it is refused in the same words as a missing file.
    QTest::newRow("pasta") << QStringList{"lumaro", "--banco", QDir::tempPath()} << A::Erro << "não foi encontrado";
}

void tst_app::linhaDeComando()
{
    QFETCH(QStringList, argumentos);
    QFETCH(LinhaDeComando::Acao, acao);
    QFETCH(QString, trecho);
    QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
    QList<QByteArray> bytes;
    // The parser takes bytes, as main receives them, and encodeName gives the form a file name has
    // on this system.
    for (const QString &argumento : argumentos)
        bytes << QFile::encodeName(argumento);
    const LinhaDeComando linha = lerLinhaDeComando(bytes);
    QCOMPARE(linha.acao, acao);
    QVERIFY2(linha.texto.contains(trecho), qPrintable(linha.texto));
    // A text meant for the terminal has to end its last line; with Executar there need be none.
    QVERIFY(acao == LinhaDeComando::Acao::Executar || linha.texto.endsWith(u'\n'));
    // Nothing but a usable --banco points the run elsewhere.
    QCOMPARE(Configuracoes::ler(Configuracoes::RedeLocal, Configuracoes::SemRede), Configuracoes::SemRede);
}

// Qt's own options have to be taken out, with their values, before the program's parser sees the
// rest, or it would call them unknown.
void tst_app::opcoesDoQt_data()
{
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<QStringList>("restantes");
    // "-platform" takes the next argument as its value, so "offscreen" goes with it and is not
    // left as a loose argument.
    QTest::newRow("com valor a seguir") << QStringList{"lumaro", "-platform", "offscreen", "--help"}
                                        << QStringList{"lumaro", "--help"};
    // Here the value is part of the same argument, and "-reverse" has none, so "--banco" after it
    // must stay.
    QTest::newRow("com valor após =, e dois traços") << QStringList{"lumaro", "--style=Fusion", "-reverse", "--banco", "a.mdb"}
                                                     << QStringList{"lumaro", "--banco", "a.mdb"};
    QTest::newRow("as nossas e as desconhecidas ficam") << QStringList{"lumaro", "-v", "--xyz", "-h"}
                                                        << QStringList{"lumaro", "-v", "--xyz", "-h"};
    // After "--" the arguments are plain words, so even "-platform" is passed on untouched.
    QTest::newRow("depois de --, nada é opção") << QStringList{"lumaro", "--", "-platform", "x"}
                                                << QStringList{"lumaro", "--", "-platform", "x"};
}

void tst_app::opcoesDoQt()
{
    QFETCH(QStringList, argumentos);
    QFETCH(QStringList, restantes);
    QList<QByteArray> bytes;
    for (const QString &argumento : argumentos)
        bytes << argumento.toUtf8();
    QStringList lidos;
    for (const QByteArray &argumento : semOpcoesDoQt(bytes))
        lidos << QString::fromUtf8(argumento);
    QCOMPARE(lidos, restantes);
}

void tst_app::linhaDeComandoSemTela_data()
{
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<int>("saida");
    QTest::addColumn<QString>("trecho");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Mostra esta ajuda e sai.";
    // xcb would need a display, and there is none in this run, so the answer has to come before Qt
    // starts its platform plugin.
    QTest::newRow("--version, com uma opção do Qt") << QStringList{"-platform", "xcb", "--version"} << 0 << "Lumaro ";
    QTest::newRow("opção errada") << QStringList{"--rede"} << 1 << "Opção desconhecida 'rede'";
}

// Run as from a terminal with no desktop: nothing needs a display to answer.
void tst_app::linhaDeComandoSemTela()
{
    QFETCH(QStringList, argumentos);
    QFETCH(int, saida);
    QFETCH(QString, trecho);
    QProcess lumaro;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // Removes the display variables and also the platform choice, which the test run itself may
    // have set and the child would inherit.
    for (const char *variavel : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        ambiente.remove(QString::fromLatin1(variavel));
    lumaro.setProcessEnvironment(ambiente);
    lumaro.start(QStringLiteral(LUMARO_PROGRAMA), argumentos);
    // waitForFinished gives false when the program does not start or is still running after 30
    // seconds, for instance with a window open.
    QVERIFY(lumaro.waitForFinished(30000));
    QCOMPARE(lumaro.exitStatus(), QProcess::NormalExit);
    QCOMPARE(lumaro.exitCode(), saida);
    // Answers that were asked for go to standard output with exit code 0, errors to standard error
    // with 1, so the stream is chosen by the expected code.
    const QString texto = QString::fromLocal8Bit(saida == 0 ? lumaro.readAllStandardOutput() : lumaro.readAllStandardError());
    QVERIFY2(texto.contains(trecho), qPrintable(texto));
}

void tst_app::bancoDaLinhaDeComando()
{
    PlataformaFalsa plataforma;
    QTemporaryDir pasta;
    Ambiente::criarBanco(pasta.filePath(QStringLiteral("copia.mdb")));
    const QString antes = QDir::currentPath();
    // The working folder is changed just while the command line is read and put back before the
    // database is opened. A relative name kept as typed would no longer lead to the file.
    QDir::setCurrent(pasta.path());
    const LinhaDeComando linha = lerLinhaDeComando({"lumaro", "--banco", "copia.mdb"});
    QDir::setCurrent(antes);
    QCOMPARE(linha.acao, LinhaDeComando::Acao::Executar);

    // The relative path was taken where it was typed; the first load opens that file.
    ConectarBanco();
    QVERIFY(plataforma.mensagens.isEmpty());
    QVERIFY(Conexao().isOpen());
    // The connection's database name is a URL, hence the conversion to a local path. Canonical
    // paths are compared because the temporary folder may be reached through a symbolic link.
    QCOMPARE(QFileInfo(QUrl(Conexao().databaseName()).toLocalFile()).canonicalFilePath(),
             QFileInfo(pasta.filePath(QStringLiteral("copia.mdb"))).canonicalFilePath());
    // With another file chosen, the usual database must not be created on the side.
    QVERIFY(!QFile::exists(Banco::caminhoLocal()));
    // The choice is for this run: nothing of it may be written to the stored settings.
    QVERIFY(QSettings(Configuracoes::Aplicacao, Configuracoes::Aplicacao).allKeys().isEmpty());
}

void tst_app::bancoComNomeForaDoUtf8_data()
{
    QTest::addColumn<bool>("existe");
    QTest::addColumn<bool>("junto"); // "--banco=ARQUIVO"
    QTest::newRow("existe") << true << false;
    QTest::newRow("existe, depois de =") << true << true;
    QTest::newRow("não existe") << false << false;
}

// Covers file names whose bytes do not decode as UTF-8, given as a separate argument or joined to
// the option with "=".
void tst_app::bancoComNomeForaDoUtf8()
{
    QFETCH(bool, existe);
    QFETCH(bool, junto);
    // "café.mdb" written in Latin-1: its 0xE9 is no UTF-8.
    QTemporaryDir pasta;
    // Kept as bytes, because going through a QString would lose the 0xE9.
    const QByteArray nome = QFile::encodeName(pasta.path()) + "/caf\xE9.mdb";
    if (existe) {
        // Created with the system call, which takes the bytes as they are; QFile would encode the
        // name from a QString first.
        const int arquivo = ::open(nome.constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(arquivo >= 0);
        ::close(arquivo);
    }
    const LinhaDeComando linha = lerLinhaDeComando(junto ? QList<QByteArray>{"lumaro", "--banco=" + nome}
                                                         : QList<QByteArray>{"lumaro", "--banco", nome});
    // Refused in all rows, but for different reasons: a file that exists is reported with advice
    // to rename it, a missing one as not found.
    QCOMPARE(linha.acao, LinhaDeComando::Acao::Erro);
    // The byte that cannot be decoded is shown as U+FFFD, the Unicode replacement character, so
    // the message still names the file readably.
    const QString mostrado = pasta.path() + QStringLiteral("/caf\uFFFD.mdb");
    QCOMPARE(linha.texto,
             existe ? QStringLiteral("lumaro: o nome do arquivo %1 não está em UTF-8, e o Lumaro só abre arquivos com nomes "
                                     "em UTF-8; renomeie o arquivo para usá-lo.\n").arg(mostrado)
                    : QStringLiteral("lumaro: o arquivo %1 não foi encontrado.\n").arg(mostrado));
    // A refused file must not leave the run pointed at it.
    QCOMPARE(Configuracoes::ler(Configuracoes::RedeLocal, Configuracoes::SemRede), Configuracoes::SemRede);
}

// Crosses 17 windows with 3 font sizes, which makes 51 rows, each named after its window and size.
void tst_app::janelasSemCorte_data()
{
    QTest::addColumn<int>("pontos");
    QTest::addColumn<QString>("janela");
    QTest::addColumn<QSize>("pretendido"); // the size the window is drawn for; it only grows from there
    // A size of 0 by 0 sets no lower bound, so such a window is held just to what its layout asks
    // for.
    const std::pair<const char *, QSize> janelas[] = {
        {"frmcontato", {1000, 620}}, {"frmcadcontato", {0, 0}},       {"frmgrupo", {0, 0}},
        {"frmestagenda", {0, 0}},    {"frmcompromisso", {745, 507}}, {"frmcadcompromisso", {466, 335}},
        {"frmestcomp", {394, 244}},  {"frmanotacoes", {610, 328}},  {"frmdespertador", {417, 336}},
        {"frmalerta", {450, 284}},   {"frmrede", {0, 0}},            {"frmjurosdesconto", {0, 0}},
        {"frmjurosparcelado", {0, 0}}, {"frmcalculardias", {0, 0}}, {"frmcalendario", {488, 421}},
        {"frmretagenda", {761, 505}}, {"frmaniversariantes", {760, 490}},
    };
    for (int pontos : {9, 11, 14})
        for (const auto &[janela, pretendido] : janelas)
            QTest::addRow("%s %d pt", janela, pontos) << pontos << QString::fromLatin1(janela) << pretendido;
}

void tst_app::janelasSemCorte()
{
    QFETCH(int, pontos);
    QFETCH(QString, janela);
    QFETCH(QSize, pretendido);
    PlataformaFalsa plataforma;
    const QFont original = QApplication::font();
    QFont fonte = original;
    fonte.setPointSize(pontos);
    // Set before the window is built, so that the window already meets this font size in its
    // constructor.
    QApplication::setFont(fonte);
    // Maps the name in a row to the call that opens that class, since a template argument cannot
    // come from a string. A window added to the rows needs an entry here as well: at throws for a
    // name it does not find.
    const std::map<QString, std::function<QWidget *()>> abrir = {
        {"frmcontato", [] { return mostrar<frmcontato>(); }},
        {"frmcadcontato", [] { return mostrar<frmcadcontato>(); }},
        {"frmgrupo", [] { return mostrar<frmgrupo>(); }},
        {"frmestagenda", [] { return mostrar<frmestagenda>(); }},
        {"frmcompromisso", [] { return mostrar<frmcompromisso>(); }},
        {"frmcadcompromisso", [] { return mostrar<frmcadcompromisso>(); }},
        {"frmestcomp", [] { return mostrar<frmestcomp>(); }},
        {"frmanotacoes", [] { return mostrar<frmanotacoes>(); }},
        {"frmdespertador", [] { return mostrar<frmdespertador>(); }},
        {"frmalerta", [] { return mostrar<frmalerta>(); }},
        {"frmrede", [] { return mostrar<frmrede>(); }},
        {"frmjurosdesconto", [] { return mostrar<frmjurosdesconto>(); }},
        {"frmjurosparcelado", [] { return mostrar<frmjurosparcelado>(); }},
        {"frmcalculardias", [] { return mostrar<frmcalculardias>(); }},
        {"frmcalendario", [] { return mostrar<frmcalendario>(); }},
        {"frmretagenda", [] { return mostrar<frmretagenda>(); }},
        {"frmaniversariantes", [] { return mostrar<frmaniversariantes>(); }},
    };
    QWidget *w = abrir.at(janela)();
    QApplication::setFont(original);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Fixed: a person cannot widen it, so it must already hold what its layout needs.
    QCOMPARE(w->minimumSize(), w->maximumSize());
    // The size hint is what the layout needs for the current texts and font; a smaller fixed size
    // would cut something off. The message prints both sizes.
    QVERIFY2(w->width() >= w->sizeHint().width() && w->height() >= w->sizeHint().height(),
             qPrintable(QStringLiteral("%1x%2 < %3x%4").arg(w->width()).arg(w->height()).arg(w->sizeHint().width()).arg(w->sizeHint().height())));
    // A larger font may make the window grow, but a smaller one must not shrink it below the size
    // in the row: frmalerta stays at least 450 by 284 at 9 points too.
    QVERIFY(w->width() >= pretendido.width() && w->height() >= pretendido.height());
    // No toolbar button pushed into the overflow menu.
    for (const auto *mais : w->findChildren<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
        QVERIFY(!mais->isVisible());
    // Every button shows its whole caption.
    for (const auto *botao : w->findChildren<QPushButton *>())
        if (botao->isVisible())
            QVERIFY2(botao->width() > botao->fontMetrics().horizontalAdvance(QString(botao->text()).remove(u'&')),
                     qPrintable(botao->text()));
}

// Checks that the two contact entries of the Backup menu reach the right dialogs; no file name is
// queued, so neither goes further.
void tst_app::menuBackupContatos()
{
    PlataformaFalsa plataforma;
    frmprincipal p;
    // Each entry opens its file dialog; cancelling it does nothing more.
    p.findChild<QAction *>(QStringLiteral("mnuimportarcontatos"))->trigger();
    p.findChild<QAction *>(QStringLiteral("mnuexportarcontatos"))->trigger();
    QCOMPARE(plataforma.dialogos.size(), 2);
    // Type and title are joined, so one comparison shows that importing opens a file and the next
    // that exporting saves one.
    QCOMPARE(plataforma.dialogos[0].tipo + u'|' + plataforma.dialogos[0].titulo, QStringLiteral("abrir|Importar contatos"));
    QCOMPARE(plataforma.dialogos[1].tipo + u'|' + plataforma.dialogos[1].titulo,
             QStringLiteral("salvar|Exportar contatos em vCard"));
    QVERIFY(plataforma.mensagens.isEmpty());
}

// As the class with Q_OBJECT is in this .cpp file, its moc output is included here, after the
// declaration.
LUMARO_TEST_MAIN(tst_app)
#include "tst_app.moc"

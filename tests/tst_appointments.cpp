/*
 * Drives the appointment list, its editor and the statistics window with simulated mouse and
 * keyboard input, then compares widgets, recorded dialogs and stored rows with the expected
 * values. A test seeds the table with inserir, opens the list with abrir and acts through the
 * clicking and typing helpers, which find widgets by object name. Tests that look at dialogs
 * create a PlataformaFalsa before opening a window: it supplies the clock and the queued answers,
 * and records the message boxes. The list helpers work on the window that abrir stored, and the
 * field helpers need an editor already open. Tests with a _data twin run once per row of that
 * table, with init before each run.
 */
#include "ambiente.h"
#include "gravadorexterno.h"
#include "plataformafalsa.h"

#include "banco.h"
#include "conexao.h"
#include "configuracoes.h"
#include "frmcadcompromisso.h"
#include "frmcompromisso.h"
#include "frmestcomp.h"
#include "janelas.h"
#include "linhas.h"
#include "listatabela.h"
#include "plataforma.h"
#include "seletordata.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimeZone>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <sys/stat.h>

namespace {

// One row to seed. It is an aggregate with data first, so inserir({d}) sets the date and leaves
// the other columns at these defaults. Dates are year/month/day text, which sorts as text in date
// order. The trailing blank in hora, local and descricao, and its absence in titulo, copy the form
// in which the editor stores a new appointment.
struct Compromisso
{
    QString data;
    QString hora = QStringLiteral("10:00 ");
    QString titulo = QStringLiteral("Reunião");
    QString local = QStringLiteral("Escritório ");
    QString descricao = QStringLiteral("Levar o contrato ");
};

// Writes straight to the table, bypassing the editor, so nothing is trimmed or padded. The key
// returned is the largest codigo after the insert, which is the new row's as long as codigo grows
// with each insert and nobody else writes in between.
qint64 inserir(const Compromisso &c)
{
    Ambiente::executar(QStringLiteral("insert into compromisso (Data, hora, Titulo, local, descricao) values (?, ?, ?, ?, ?)"),
                       {c.data, c.hora, c.titulo, c.local, c.descricao});
    return Ambiente::ler(QStringLiteral("select max(codigo) from compromisso")).toLongLong();
}

// Every stored column of one appointment, "|"-joined, or "" when it is gone.
QString guardado(qint64 codigo)
{
    // Joining with || makes the whole result null if one column is null, so a row holding a null
    // would also read as "" here. The seeded rows fill all five columns, which is what lets tests
    // take "" to mean deleted.
    return Ambiente::ler(QStringLiteral("select Data || '|' || hora || '|' || Titulo || '|' || local || '|' || descricao"
                                        " from compromisso where codigo = ?"),
                         {codigo})
        .toString();
}

qint64 quantos()
{
    return Ambiente::ler(QStringLiteral("select count(*) from compromisso")).toLongLong();
}

// Types like a person: everything in the box selected first, line breaks as Enter.
void digitar(QWidget *campo, const QString &texto)
{
    // The keys are sent to this widget directly, but focus is moved first so that code reacting to
    // focus entering or leaving a field runs as it does for a person.
    campo->setFocus();
    QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(campo, Qt::Key_Delete);
    // Splitting an empty text gives one empty line, so digitar(campo, "") types nothing after the
    // deletion and leaves the field blank. Tests use this to clear a date.
    const QStringList linhas = texto.split(u'\n');
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        if (i > 0)
            QTest::keyClick(campo, Qt::Key_Return);
        for (const QChar c : linhas[i]) {
            // QTest's char overload of keyClick covers ASCII. A letter such as "ã" goes out as an
            // unknown key that carries the character as its text, which is what a text field
            // inserts.
            if (c.unicode() < 0x80)
                QTest::keyClick(campo, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, campo, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// With no position given, QTest clicks the centre of the widget, so the click takes the same path
// as a person's and a disabled button would ignore it.
void clicar(QWidget *botao)
{
    QTest::mouseClick(botao, Qt::LeftButton);
}

} // namespace

// Qt Test runs the private slots and pairs a slot named X_data with X. The object lives through
// all of them, so janela still holds the previous test's pointer until abrir assigns it again;
// calling lista, topo, popup or the click helpers before abrir would use a null or stale window.
class tst_appointments : public QObject
{
    Q_OBJECT

    frmcompromisso *janela = nullptr;

    // As the main window opens it: shown, then loaded.
    frmcompromisso *abrir()
    {
        janela = mostrar<frmcompromisso>();
        janela->Carregartudo();
        return janela;
    }
    ListaTabela *lista() const { return filho<ListaTabela>(janela, "lstcompromisso"); }
    QString topo() const { return filho<QLabel>(janela, "lbltopo")->text(); }
    QStringList coluna(int c) const
    {
        // Reads the text the list shows, in row order, so comparing one column checks content,
        // order and row count together.
        QStringList textos;
        for (int i = 0; i < lista()->contagem(); ++i)
            textos << lista()->texto(i, c);
        return textos;
    }
    QStringList titulos() const { return coluna(2); }
    QMenu *popup() const { return filho<QMenu>(janela, "mnupopup"); }

    void clicarBotao(const QString &chave)
    {
        // Buttons are found by the key kept in the action's data, not by caption. The click goes
        // to the widget the toolbar built for the action, so it tests the button and its wiring
        // instead of triggering the action directly. An unknown key aborts the run, since going on
        // would test nothing.
        auto *barra = filho<QToolBar>(janela, "tbrbarra");
        for (QAction *a : barra->actions())
            if (a->data().toString() == chave)
                return clicar(barra->widgetForAction(a));
        qFatal("no button %s", qPrintable(chave));
    }
    void clicarLinha(int linha, Qt::MouseButton botao = Qt::LeftButton)
    {
        // Item views take mouse events on their viewport, and visualRect answers in viewport
        // coordinates, so the click must be sent there. The row has to be scrolled into view, or
        // the point falls outside the visible area.
        const QRect area = lista()->visualRect(lista()->model()->index(linha, 0));
        QTest::mouseClick(lista()->viewport(), botao, {}, area.center());
    }
    void escolherNoMenu(int linha, const char *entrada)
    {
        // The right click both picks the row and opens the menu. The call returns with the menu
        // still showing, so the menu must be opened without blocking; one run by exec() would hold
        // the test here and the entry below would never be clicked.
        clicarLinha(linha, Qt::RightButton);
        QMenu *menu = popup();
        // A QVERIFY that fails in a helper leaves the helper but not the test that called it, so
        // the test goes on to its own checks, which then fail too.
        QVERIFY(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(filho<QAction>(janela, entrada)).center());
    }
    // Opens the editor the way `via` names, on row `linha` for editing.
    void abrirEditor(const QString &via, int linha = 0)
    {
        // "barra novo" ignores linha. "menu adicionar" needs an existing row there, because the
        // menu is reached by right-clicking one. The editing routes act on the row they click.
        if (via == QLatin1String("barra novo")) {
            clicarBotao(QStringLiteral("novo"));
        } else if (via == QLatin1String("menu adicionar")) {
            escolherNoMenu(linha, "mnuadicionar");
        } else if (via == QLatin1String("barra editar")) {
            clicarLinha(linha);
            clicarBotao(QStringLiteral("editar"));
        } else if (via == QLatin1String("menu editar")) {
            escolherNoMenu(linha, "mnueditar");
        } else if (via == QLatin1String("duplo clique")) {
            // The double click lands on the title column instead of the first one, so this route
            // also shows that the whole row reacts.
            const QRect area = lista()->visualRect(lista()->model()->index(linha, 2));
            QTest::mouseDClick(lista()->viewport(), Qt::LeftButton, {}, area.center());
        } else {
            qFatal("no way %s", qPrintable(via));
        }
    }
    void filtrar(const QString &de, const QString &ate)
    {
        // Typing the two dates changes nothing in the list by itself; the click on cmdfiltrar
        // applies them. The date fields take digits alone, such as "01122026", as well as the same
        // date with its slashes.
        digitar(filho<SeletorData>(janela, "cbodata1")->campo(), de);
        digitar(filho<SeletorData>(janela, "cbodata2")->campo(), ate);
        clicar(filho<QPushButton>(janela, "cmdfiltrar"));
    }

    // Looks the editor up among the open windows on each call and gives null when there is none,
    // so tests use !editor() to mean closed. The field helpers below pass the result on unchecked
    // and need an open editor.
    static frmcadcompromisso *editor() { return aberta<frmcadcompromisso>(); }
    static QLineEdit *campo(const char *nome) { return filho<QLineEdit>(editor(), nome); }
    static QPlainTextEdit *descricao() { return filho<QPlainTextEdit>(editor(), "txtdescricao"); }
    static SeletorData *dataEditor() { return filho<SeletorData>(editor(), "cbodata"); }
    // Reads the flag the window asks for, not its actual place in the stack, so the result does
    // not depend on the window manager.
    static bool noTopo(const QWidget *w) { return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

private slots:
    void icalendarioPeloMenu();
    // Qt Test calls init before each test function and again before each data row, so row counts
    // such as quantos() == 2 hold whatever ran earlier.
    void init() { Ambiente::limpar(); }

    void janelaEControles();
    void outroProgramaGrava_data();
    void outroProgramaGrava();
    void listaEmOrdemDeData_data();
    void listaEmOrdemDeData();
    void estatus_data();
    void estatus();
    void filtro_data();
    void filtro();
    void filtroSemDatas_data();
    void filtroSemDatas();
    void menuSoNoBotaoDireito_data();
    void menuSoNoBotaoDireito();
    void acoesComListaVazia_data();
    void acoesComListaVazia();
    void remover_data();
    void remover();

    void abrirParaAdicionar_data();
    void abrirParaAdicionar();
    void abrirParaEditar_data();
    void abrirParaEditar();
    void editarCompromissoIlegivel();
    void adicionar_data();
    void adicionar();
    void editarUmDeDoisIguais();
    void horaAoAdicionarEDepoisEditar();
    void adicionarDepoisDeEditarLiberaOTitulo();
    void falhaAoGravar_data();
    void falhaAoGravar();
    void cancelar_data();
    void cancelar();
    void sempreNoTopoForaDaData();
    void escCancelaOEditor();

    void estatisticasAoAbrir();
    void estatisticas_data();
    void estatisticas();
    void bancoIndisponivel_data();
    void bancoIndisponivel();
    void estatisticasComArquivoEmUso();
    void listaComArquivoEmUso();
    void salvarLista_data();
    void salvarLista();
    void imprimirLista();
    void cargaEmPartesIgualCargaUnica();
};

void tst_appointments::janelaEControles()
{
    abrir();
    QCOMPARE(janela->windowTitle(), QStringLiteral("Lista de compromissos"));
    QVERIFY(!janela->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes are how a fixed-size window shows itself here; together with
    // the missing maximize button the person has no way to resize it.
    QCOMPARE(janela->minimumSize(), janela->maximumSize());
    // isHidden asks whether the widget itself was hidden, so the check does not pass merely
    // because a parent is not on screen.
    QVERIFY(filho<QWidget>(janela, "barraprogresso")->isHidden());
    QCOMPARE(filho<QLabel>(janela, "lbltopo")->font().pointSize(), 12);
    QCOMPARE(filho<QPushButton>(janela, "cmdfiltrar")->text(), QStringLiteral("Verificar"));
    QCOMPARE(filho<QPushButton>(janela, "cmdtudo")->text(), QStringLiteral("Mostrar Todos"));
    QCOMPARE(filho<QLabel>(janela, "lbldata1")->buddy(), filho<QWidget>(janela, "cbodata1"));

    QStringList cabecalhos;
    for (int c = 0; c < lista()->colunas(); ++c)
        cabecalhos << lista()->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(cabecalhos,
             QStringList({"Data", "Hora", "Título do compromisso", "Local do compromisso", "Estatus"}));

    QStringList botoes;
    for (QAction *a : filho<QToolBar>(janela, "tbrbarra")->actions())
        if (!a->isSeparator())
            botoes << a->text() + u'|' + a->data().toString() + u'|' + a->toolTip();
    // The middle part of each entry is the key clicarBotao searches for, so changing one in the
    // window breaks the tests that press that button.
    QCOMPARE(botoes, QStringList({
                         "Novo|novo|Cadastrar novo compromisso",
                         "Editar|editar|Editar o compromisso selecionado",
                         "Remover|remover|Remove o compromisso selecionado",
                         "Imprimir lista|imprimir|Imprimir a lista de compromisso",
                         "Salvar em HTML|html|Salva a lista de compromisso em html",
                         "Salvar em TXT|txt|Salva a lista de compromisso em txt",
                         "Fechar|fechar|Fechar a lista de compromisso",
                     }));

    QStringList menu;
    for (QAction *a : popup()->actions())
        menu << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + u'|' + a->text());
    // The object names are what escolherNoMenu looks up. Separators are listed as "-", so their
    // places in the menu are checked as well.
    QCOMPARE(menu, QStringList({"mnuadicionar|Adicionar compromisso", "mnueditar|Editar compromisso",
                                "mnuremover|Remover compromisso", "-", "mnuimprimir|Imprimir lista",
                                "mnuhtml|Salvar em HTML", "mnutxt|Salvar em TXT", "-",
                                "mnuexportarical|Exportar compromissos em iCalendar…",
                                "mnuimportarical|Importar compromissos (iCalendar)…"}));

    clicarBotao(QStringLiteral("fechar"));
    // Polls because the window may leave the list of open windows a little after the click, once
    // the event loop has run.
    QTRY_VERIFY(!aberta<frmcompromisso>());
}

void tst_appointments::listaEmOrdemDeData_data()
{
    QTest::addColumn<QStringList>("datas");
    QTest::addColumn<QStringList>("ordem");
    QTest::newRow("tabela vazia") << QStringList() << QStringList();
    QTest::newRow("fora de ordem") << QStringList({"2027/03/01", "2026/12/31", "2025/01/15", "2026/12/30"})
                                   << QStringList({"15/01/2025", "30/12/2026", "31/12/2026", "01/03/2027"});
    // Tells sorting by date from sorting by the text shown: "01/01/2027" comes before "31/12/2026"
    // as text, but the list must put the December date first.
    QTest::newRow("virada de ano") << QStringList({"2027/01/01", "2026/12/31"})
                                   << QStringList({"31/12/2026", "01/01/2027"});
}

void tst_appointments::listaEmOrdemDeData()
{
    QFETCH(QStringList, datas);
    QFETCH(QStringList, ordem);
    // Created before the window so that a box raised while the list loads is recorded too; the
    // last line of the test relies on this to show that loading was silent.
    PlataformaFalsa plataforma;
    for (const QString &d : datas)
        inserir({d});
    abrir();
    QCOMPARE(coluna(0), ordem);
    QCOMPARE(topo(), QStringLiteral("Exibindo todos os compromissos"));
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_appointments::estatus_data()
{
    QTest::addColumn<QDateTime>("agora");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("dataMostrada");
    QTest::addColumn<QString>("estatus");
    // Fixed clock for the rows below. The status is the stored date minus today: 12 January 2027
    // is 12 days after 31 December 2026, and 24 December is -7. The word stays "dias" even for 1.
    const QDateTime manha(QDate(2026, 12, 31), QTime(10, 0));
    QTest::newRow("hoje") << manha << "2026/12/31" << "31/12/2026" << "0 dias";
    QTest::newRow("amanhã") << manha << "2027/01/01" << "01/01/2027" << "1 dias";
    QTest::newRow("uma semana atrás") << manha << "2026/12/24" << "24/12/2026" << "-7 dias";
    QTest::newRow("daqui a doze dias") << manha << "2027/01/12" << "12/01/2027" << "12 dias";
    // One second before midnight, tomorrow is still "1 dias": whole calendar dates are subtracted,
    // not elapsed hours, which would round down to 0.
    QTest::newRow("amanhã, visto perto da meia-noite")
        << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)) << "2027/01/01" << "01/01/2027" << "1 dias";
    // Clocks went forward at midnight on 4 November there: that day had 23 hours.
    QTest::newRow("através do horário de verão")
        << QDateTime(QDate(2018, 11, 3), QTime(23, 30), QTimeZone("America/Sao_Paulo")) << "2018/11/05"
        << "05/11/2018" << "2 dias";
    // Text that is no real date is shown exactly as stored, while a valid one is turned into
    // day/month/year. With nothing to subtract, the status stays empty. The blank date below
    // follows the same rule.
    QTest::newRow("data impossível") << manha << "2026/02/30" << "2026/02/30" << "";
    QTest::newRow("data em branco") << manha << "" << "" << "";
}

void tst_appointments::estatus()
{
    QFETCH(QDateTime, agora);
    QFETCH(QString, data);
    QFETCH(QString, dataMostrada);
    QFETCH(QString, estatus);
    PlataformaFalsa plataforma;
    // The clock must be set before abrir, because the status is worked out while the rows are
    // loaded.
    plataforma.relogio = agora;
    Compromisso c{data};
    c.hora = QStringLiteral("19:50 ");
    c.titulo = QStringLiteral("Dentista");
    c.local = QStringLiteral("Clínica São Lucas ");
    inserir(c);
    abrir();
    QCOMPARE(lista()->contagem(), 1);
    QStringList linha;
    for (int col = 0; col < 5; ++col)
        linha << lista()->texto(0, col);
    // The trailing blanks of the time and the place reach the screen unchanged; the list does not
    // trim what is stored. Only the date is reformatted, and the status is computed, not read from
    // the table.
    QCOMPARE(linha, QStringList({dataMostrada, "19:50 ", "Dentista", "Clínica São Lucas ", estatus}));
}

void tst_appointments::filtro_data()
{
    QTest::addColumn<QString>("de");
    QTest::addColumn<QString>("ate");
    QTest::addColumn<QStringList>("listados");
    QTest::addColumn<QString>("cabecalho");
    // Both ends belong to the range: the appointments of 1 and 31 December are listed. The number
    // in the heading is the difference between the dates, 30, not the 31 days covered.
    QTest::newRow("dezembro inteiro") << "01122026" << "31122026" << QStringList({"Início", "Meio", "Fim"})
                                      << "Filtrando dados entre as datas de 01/12/2026 e 31/12/2026 - 30 dias";
    QTest::newRow("um dia só") << "15122026" << "15122026" << QStringList({"Meio"})
                               << "Filtrando dados entre as datas de 15/12/2026 e 15/12/2026 - 0 dias";
    // Dates given in reverse are not swapped. No date is both on or after 31 December and on or
    // before the 1st, so the list is empty and the heading shows the negative difference after its
    // dash, "- -30 dias".
    QTest::newRow("de trás para a frente") << "31122026" << "01122026" << QStringList()
                                           << "Filtrando dados entre as datas de 31/12/2026 e 01/12/2026 - -30 dias";
    // One day from 30 November to 1 December plus 31 to 1 January gives 32. The range holds all
    // five appointments, so this row also checks their order across the year's end.
    QTest::newRow("atravessando o ano") << "30112026" << "01012027"
                                        << QStringList({"Antes", "Início", "Meio", "Fim", "Depois"})
                                        << "Filtrando dados entre as datas de 30/11/2026 e 01/01/2027 - 32 dias";
}

void tst_appointments::filtro()
{
    QFETCH(QString, de);
    QFETCH(QString, ate);
    QFETCH(QStringList, listados);
    QFETCH(QString, cabecalho);
    PlataformaFalsa plataforma;
    // Inserted out of date order on purpose, so the expected order can come only from the list's
    // sorting. The titles stand in for the dates and make a missing or extra row easy to spot.
    for (const auto &[data, titulo] : {std::pair{"2027/01/01", "Depois"}, {"2026/12/15", "Meio"},
                                       {"2026/11/30", "Antes"}, {"2026/12/31", "Fim"}, {"2026/12/01", "Início"}}) {
        Compromisso c{QString::fromUtf8(data)};
        c.titulo = QString::fromUtf8(titulo);
        inserir(c);
    }
    abrir();

    filtrar(de, ate);
    QCOMPARE(titulos(), listados);
    QCOMPARE(topo(), cabecalho);
    QVERIFY(plataforma.mensagens.isEmpty());

    clicar(filho<QPushButton>(janela, "cmdtudo"));
    QCOMPARE(titulos(), QStringList({"Antes", "Início", "Meio", "Fim", "Depois"}));
    QCOMPARE(topo(), QStringLiteral("Exibindo todos os compromissos"));
}

void tst_appointments::filtroSemDatas_data()
{
    QTest::addColumn<QString>("de");
    QTest::addColumn<QString>("ate");
    QTest::newRow("primeira vazia") << "" << "31122026";
    QTest::newRow("segunda vazia") << "01122026" << "";
    QTest::newRow("as duas vazias") << "" << "";
    // Typed digits that do not make up a full date count as not filled in, and so does 31 February
    // in the next row, though all its digits are there.
    QTest::newRow("data incompleta") << "0112" << "31122026";
    QTest::newRow("data que não existe") << "31022026" << "31122026";
}

void tst_appointments::filtroSemDatas()
{
    QFETCH(QString, de);
    QFETCH(QString, ate);
    PlataformaFalsa plataforma;
    inserir({QStringLiteral("2026/11/30")});
    inserir({QStringLiteral("2026/12/15")});
    abrir();
    // A valid filter is applied first so there is a state to lose: 1 of the 2 appointments is
    // listed. A refused filter that cleared the list or reloaded everything would then show in the
    // checks at the end.
    filtrar(QStringLiteral("01122026"), QStringLiteral("31122026"));
    const QString antes = topo();
    QCOMPARE(coluna(0), QStringList({"15/12/2026"}));

    filtrar(de, ate);
    // One box even when both dates are missing; the check stops at the first result instead of
    // reporting each field.
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].texto, QStringLiteral("As datas devem ser preenchidas!"));
    QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Erro"));
    QCOMPARE(plataforma.mensagens[0].icone, QMessageBox::Warning);
    QCOMPARE(plataforma.mensagens[0].botoes, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(coluna(0), QStringList({"15/12/2026"}));
    QCOMPARE(topo(), antes);
}

void tst_appointments::menuSoNoBotaoDireito_data()
{
    QTest::addColumn<Qt::MouseButton>("botao");
    QTest::addColumn<bool>("abre");
    QTest::newRow("direito") << Qt::RightButton << true;
    QTest::newRow("esquerdo") << Qt::LeftButton << false;
    QTest::newRow("do meio") << Qt::MiddleButton << false;
}

void tst_appointments::menuSoNoBotaoDireito()
{
    QFETCH(Qt::MouseButton, botao);
    QFETCH(bool, abre);
    PlataformaFalsa plataforma;
    inserir({QStringLiteral("2026/12/31")});
    abrir();
    clicarLinha(0, botao);
    QCOMPARE(popup()->isVisible(), abre);
    // An open popup takes the mouse, so it is closed before the test moves on. For the buttons
    // that did not open it this changes nothing.
    popup()->close();
    QVERIFY(plataforma.mensagens.isEmpty());
    QVERIFY(!editor());
}

void tst_appointments::acoesComListaVazia_data()
{
    QTest::addColumn<QString>("chave");
    QTest::newRow("editar") << "editar";
    QTest::newRow("remover") << "remover";
}

void tst_appointments::acoesComListaVazia()
{
    QFETCH(QString, chave);
    PlataformaFalsa plataforma;
    abrir();
    // With no row to act on, the button does nothing at all: no warning, no question and no
    // editor.
    clicarBotao(chave);
    QVERIFY(plataforma.mensagens.isEmpty());
    QVERIFY(!editor());
    QCOMPARE(topo(), QStringLiteral("Exibindo todos os compromissos"));
}

void tst_appointments::remover_data()
{
    QTest::addColumn<QString>("via");
    QTest::addColumn<QMessageBox::StandardButton>("resposta");
    QTest::newRow("pela barra, respondendo não") << "barra" << QMessageBox::No;
    QTest::newRow("pela barra, respondendo sim") << "barra" << QMessageBox::Yes;
    QTest::newRow("pelo menu, respondendo sim") << "menu" << QMessageBox::Yes;
}

void tst_appointments::remover()
{
    QFETCH(QString, via);
    QFETCH(QMessageBox::StandardButton, resposta);
    PlataformaFalsa plataforma;
    // Two appointments that look alike in every column: only the chosen one may go.
    const qint64 primeiro = inserir({QStringLiteral("2026/12/20")});
    // The twins differ in codigo alone, and rows with the same date are listed by codigo, so
    // segundo is row 1 of the filtered list. A deletion that matched on the visible columns would
    // take both.
    const qint64 segundo = inserir({QStringLiteral("2026/12/20")});
    const qint64 outro = inserir({QStringLiteral("2026/11/02")});
    abrir();
    filtrar(QStringLiteral("01122026"), QStringLiteral("31122026"));
    QCOMPARE(lista()->contagem(), 2);
    const QString filtrado = topo();

    // The answer is queued before the click because the question is asked and answered while the
    // click is still being handled.
    plataforma.respostas.enqueue(resposta);
    if (via == QLatin1String("menu")) {
        escolherNoMenu(1, "mnuremover");
    } else {
        clicarLinha(1);
        clicarBotao(QStringLiteral("remover"));
    }
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].texto,
             QStringLiteral("Tem certeza que deseja remover o item selecionado do banco de dados?"));
    QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Remover"));
    QCOMPARE(plataforma.mensagens[0].icone, QMessageBox::Question);
    QCOMPARE(plataforma.mensagens[0].botoes, QMessageBox::Yes | QMessageBox::No);

    // Answering no must leave everything as it was, the filter included; the list is not reloaded.
    if (resposta == QMessageBox::No) {
        QCOMPARE(quantos(), 3);
        QCOMPARE(lista()->contagem(), 2);
        QCOMPARE(topo(), filtrado);
        return;
    }
    QCOMPARE(quantos(), 2);
    QCOMPARE(guardado(segundo), QString());
    QVERIFY(!guardado(primeiro).isEmpty());
    QVERIFY(!guardado(outro).isEmpty());
    // After a deletion the filter is dropped and all appointments are listed, so the November one,
    // hidden until now, comes first and the surviving twin moves to row 1.
    QCOMPARE(coluna(0), QStringList({"02/11/2026", "20/12/2026"}));
    QCOMPARE(lista()->chave(1), primeiro);
    QCOMPARE(topo(), QStringLiteral("Exibindo todos os compromissos"));
}

void tst_appointments::abrirParaAdicionar_data()
{
    QTest::addColumn<QString>("via");
    QTest::newRow("barra") << "barra novo";
    QTest::newRow("menu") << "menu adicionar";
}

void tst_appointments::abrirParaAdicionar()
{
    QFETCH(QString, via);
    PlataformaFalsa plataforma;
    // The new appointment's date must come from this clock. It differs from the date of the row
    // inserted below, so an editor filled in from that row would be caught.
    plataforma.relogio = QDateTime(QDate(2026, 3, 9), QTime(8, 15));
    // The menu route needs a row to right-click; the toolbar route does not use it.
    inserir({QStringLiteral("2026/12/31")});
    abrir();
    abrirEditor(via);
    QVERIFY(editor());
    QVERIFY(editor()->isVisible());
    QCOMPARE(editor()->windowTitle(), QStringLiteral("Cadastrar novo compromisso"));
    QCOMPARE(filho<QPushButton>(editor(), "cmdok")->text(), QStringLiteral("Adicionar compromisso"));
    QCOMPARE(filho<QPushButton>(editor(), "cmdsair")->text(), QStringLiteral("&Cancelar"));
    QCOMPARE(dataEditor()->texto(), QStringLiteral("09/03/2026"));
    QCOMPARE(campo("txthora")->text(), QString());
    QCOMPARE(campo("txttitulo")->text(), QString());
    QVERIFY(campo("txttitulo")->isEnabled());
    QCOMPARE(campo("txtlocal")->text(), QString());
    QCOMPARE(descricao()->toPlainText(), QString());
    // Typing cannot go beyond these lengths, so longer input is cut in the field instead of being
    // reported when saved.
    QCOMPARE(campo("txthora")->maxLength(), 20);
    QCOMPARE(campo("txttitulo")->maxLength(), 150);
    QCOMPARE(campo("txtlocal")->maxLength(), 150);
    QVERIFY(noTopo(editor()));
    QCOMPARE(editor()->minimumSize(), editor()->maximumSize());
}

void tst_appointments::abrirParaEditar_data()
{
    QTest::addColumn<QString>("via");
    QTest::newRow("barra") << "barra editar";
    QTest::newRow("menu") << "menu editar";
    QTest::newRow("duplo clique") << "duplo clique";
}

void tst_appointments::abrirParaEditar()
{
    QFETCH(QString, via);
    PlataformaFalsa plataforma;
    inserir({QStringLiteral("2026/12/01")});
    Compromisso c{QStringLiteral("2027/02/14"), QStringLiteral("19:50 "), QStringLiteral("Jantar"),
                  QStringLiteral("Restaurante Boa Viagem "), QStringLiteral("Reservar mesa\npara dois ")};
    // Its date lies between the two others, so it is row 1 of the list. Opening the first or the
    // last row by mistake would show the default title and another codigo.
    const qint64 codigo = inserir(c);
    inserir({QStringLiteral("2027/03/01")});
    abrir();
    abrirEditor(via, 1);
    QVERIFY(editor());
    QCOMPARE(editor()->windowTitle(), QStringLiteral("Editar compromisso"));
    QCOMPARE(filho<QPushButton>(editor(), "cmdok")->text(), QStringLiteral("Editar compromisso"));
    QCOMPARE(editor()->codigo(), codigo);
    QCOMPARE(dataEditor()->texto(), QStringLiteral("14/02/2027"));
    QCOMPARE(campo("txthora")->text(), QStringLiteral("19:50 "));
    QCOMPARE(campo("txttitulo")->text(), QStringLiteral("Jantar"));
    // The title is locked while editing, so a save in this mode keeps the stored one. The other
    // fields show the stored text exactly, trailing blanks and line break included.
    QVERIFY(!campo("txttitulo")->isEnabled());
    QCOMPARE(campo("txtlocal")->text(), QStringLiteral("Restaurante Boa Viagem "));
    QCOMPARE(descricao()->toPlainText(), QStringLiteral("Reservar mesa\npara dois "));
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_appointments::editarCompromissoIlegivel()
{
    SOMENTE_NO_ARQUIVO("a database file's own");
    PlataformaFalsa plataforma;
    Compromisso c{QStringLiteral("2027/02/14"), QStringLiteral("19:50 "), QStringLiteral("Jantar"),
                  QStringLiteral("Restaurante Boa Viagem "), QStringLiteral("Reservar mesa\npara dois ")};
    const qint64 codigo = inserir(c);
    Banco::definirEspera(100);
    // The guard puts the longer wait back even when a failed check leaves the test early;
    // otherwise later tests would give up on a busy file after the short wait.
    auto esperaNormal = qScopeGuard([] { Banco::definirEspera(5000); });
    // The list is loaded before the file is locked, so there is a row to click; the lock then hits
    // the single read made when the editor opens.
    abrir();

    // Another user holds the file past the wait: the row cannot be read, which says nothing of it.
    Ambiente::comArquivoTravado([this] { abrirEditor(QStringLiteral("barra editar")); });

    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].texto,
             QStringLiteral("Ocorreu o seguinte erro ao tentar ler o banco de dados: o banco de dados está em uso por "
                            "outro usuário; tente novamente."));
    // No editor whose save would write empty fields over the appointment.
    QVERIFY(!editor());
    // Read after the lock is released, to show that the row itself was neither lost nor changed.
    QCOMPARE(Ambiente::ler(QStringLiteral("select Titulo || '|' || local from compromisso where codigo = ?"), {codigo})
                 .toString(),
             QStringLiteral("Jantar|Restaurante Boa Viagem "));
}

void tst_appointments::adicionar_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("hora");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("descricao");
    QTest::addColumn<QString>("guardado");
    // Fields are trimmed on saving, then the time, the place and the description get one blank at
    // the end: "  19:50  " becomes "19:50 ". The title is trimmed and gets none.
    QTest::newRow("com espaços em volta") << "15012027" << "  19:50  " << "  Dentista  " << "  Centro  "
                                          << "  Levar exames  "
                                          << "2027/01/15|19:50 |Dentista|Centro |Levar exames ";
    // Nothing is mandatory. The date stays at today's, 31 December 2026 on the test clock; time,
    // place and description become a single blank each and the title is empty, which joined gives
    // "2026/12/31| || | ".
    QTest::newRow("tudo em branco") << "" << "" << "" << "" << "" << "2026/12/31| || | ";
    // The line break inside the description is kept as typed; the closing blank goes after the
    // last line, not after each one.
    QTest::newRow("descrição em várias linhas") << "01032026" << "8h" << "Consulta" << "Hospital"
                                                << "Em jejum\nLevar a carteirinha"
                                                << "2026/03/01|8h |Consulta|Hospital |Em jejum\nLevar a carteirinha ";
}

void tst_appointments::adicionar()
{
    QFETCH(QString, data);
    QFETCH(QString, hora);
    QFETCH(QString, titulo);
    QFETCH(QString, local);
    QFETCH(QString, descricao);
    QFETCH(QString, guardado);
    PlataformaFalsa plataforma;
    inserir({QStringLiteral("2026/06/01")});
    abrir();
    // The filter hides the June appointment, leaving an empty list, so the two rows seen after the
    // save prove that saving drops the filter and reloads.
    filtrar(QStringLiteral("01122026"), QStringLiteral("31122026"));
    QCOMPARE(lista()->contagem(), 0);

    abrirEditor(QStringLiteral("barra novo"));
    // The date is left alone when the row gives none. Typing an empty text would clear the field,
    // and a save without a date is refused.
    if (!data.isEmpty())
        digitar(dataEditor()->campo(), data);
    digitar(campo("txthora"), hora);
    digitar(campo("txttitulo"), titulo);
    digitar(campo("txtlocal"), local);
    // The local variable descricao hides the helper of the same name, so the helper has to be
    // qualified; guardado needs the same with :: further down.
    digitar(tst_appointments::descricao(), descricao);
    clicar(filho<QPushButton>(editor(), "cmdok"));

    QVERIFY(plataforma.mensagens.isEmpty());
    QCOMPARE(quantos(), 2);
    const qint64 novo = Ambiente::ler(QStringLiteral("select max(codigo) from compromisso")).toLongLong();
    QCOMPARE(::guardado(novo), guardado);
    QTRY_VERIFY(!editor());
    QCOMPARE(topo(), QStringLiteral("Exibindo todos os compromissos"));
    QCOMPARE(lista()->contagem(), 2);
    // The new row's place depends on its date, before or after June, so it is found by key. -1
    // means not found and fails the check that follows.
    int linha = -1;
    for (int i = 0; i < lista()->contagem(); ++i)
        if (lista()->chave(i) == novo)
            linha = i;
    QVERIFY(linha >= 0);
    // Section 1 of the joined text is the time and section 2 the title, so the list is compared
    // with what was stored and not with what was typed.
    QCOMPARE(lista()->texto(linha, 1), guardado.section(u'|', 1, 1));
    QCOMPARE(lista()->texto(linha, 2), guardado.section(u'|', 2, 2));
}

void tst_appointments::editarUmDeDoisIguais()
{
    PlataformaFalsa plataforma;
    const qint64 primeiro = inserir({QStringLiteral("2026/12/20")});
    const qint64 segundo = inserir({QStringLiteral("2026/12/20")});
    const QString original = guardado(primeiro);
    // Confirms the premise: apart from codigo the two rows are identical, so a save that
    // identified its row by content would change both.
    QCOMPARE(guardado(segundo), original);
    abrir();
    filtrar(QStringLiteral("20122026"), QStringLiteral("20122026"));
    QCOMPARE(lista()->chave(1), segundo);

    abrirEditor(QStringLiteral("barra editar"), 1);
    QCOMPARE(editor()->codigo(), segundo);
    digitar(dataEditor()->campo(), QStringLiteral("21122026"));
    digitar(campo("txthora"), QStringLiteral(" 08:00 "));
    digitar(campo("txtlocal"), QStringLiteral("Sala 2"));
    digitar(descricao(), QStringLiteral("Trazer o relatório"));
    clicar(filho<QPushButton>(editor(), "cmdok"));

    QVERIFY(plataforma.mensagens.isEmpty());
    QCOMPARE(guardado(primeiro), original);
    // An edited time is trimmed and gets no closing blank, unlike one being added: " 08:00 "
    // becomes "08:00". Place and description still get theirs. The title, locked in this mode,
    // stays as inserted.
    QCOMPARE(guardado(segundo), QStringLiteral("2026/12/21|08:00|Reunião|Sala 2 |Trazer o relatório "));
    QTRY_VERIFY(!editor());
    QCOMPARE(topo(), QStringLiteral("Exibindo todos os compromissos"));
    QCOMPARE(coluna(0), QStringList({"20/12/2026", "21/12/2026"}));
    QCOMPARE(coluna(1), QStringList({"10:00 ", "08:00"}));
}

void tst_appointments::horaAoAdicionarEDepoisEditar()
{
    PlataformaFalsa plataforma;
    abrir();
    abrirEditor(QStringLiteral("barra novo"));
    digitar(campo("txthora"), QStringLiteral("19:50"));
    digitar(campo("txttitulo"), QStringLiteral(" Aniversário da Ana "));
    clicar(filho<QPushButton>(editor(), "cmdok"));
    QTRY_VERIFY(!editor());
    const qint64 codigo = lista()->chave(0);
    // The date was not touched, so it is the clock's today. The place and the description were
    // never filled in and hold a single blank.
    QCOMPARE(guardado(codigo), QStringLiteral("2026/12/31|19:50 |Aniversário da Ana| | "));
    QCOMPARE(coluna(1), QStringList({"19:50 "}));

    // Saved again untouched: the time loses its blank, the others keep theirs, the title stays.
    abrirEditor(QStringLiteral("barra editar"), 0);
    clicar(filho<QPushButton>(editor(), "cmdok"));
    QTRY_VERIFY(!editor());
    // The other blanks do not pile up: " " is trimmed to nothing and padded again to " ", so
    // saving an untouched appointment many times leaves them the same.
    QCOMPARE(guardado(codigo), QStringLiteral("2026/12/31|19:50|Aniversário da Ana| | "));
    QCOMPARE(coluna(1), QStringList({"19:50"}));
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_appointments::adicionarDepoisDeEditarLiberaOTitulo()
{
    PlataformaFalsa plataforma;
    const qint64 existente = inserir({QStringLiteral("2026/12/20")});
    abrir();
    abrirEditor(QStringLiteral("barra editar"), 0);
    QVERIFY(!campo("txttitulo")->isEnabled());

    // The editor is still open when the person asks for a new appointment instead.
    clicarBotao(QStringLiteral("novo"));
    // The list still takes clicks while an editor is open, and asking for a new appointment turns
    // the editing state off completely: caption, locked title and key.
    QCOMPARE(editor()->windowTitle(), QStringLiteral("Cadastrar novo compromisso"));
    QVERIFY(campo("txttitulo")->isEnabled());
    // A codigo of 0 marks a new appointment. Had the key of the edited one stayed, the save below
    // would have overwritten that row instead of adding a second.
    QCOMPARE(editor()->codigo(), 0);
    digitar(campo("txttitulo"), QStringLiteral("Almoço"));
    clicar(filho<QPushButton>(editor(), "cmdok"));
    QTRY_VERIFY(!editor());
    QCOMPARE(quantos(), 2);
    QCOMPARE(guardado(existente), QStringLiteral("2026/12/20|10:00 |Reunião|Escritório |Levar o contrato "));
    // With two rows in the table, leaving out the old key selects exactly the new one.
    QCOMPARE(Ambiente::ler(QStringLiteral("select Titulo from compromisso where codigo <> ?"), {existente}).toString(),
             QStringLiteral("Almoço"));
}

void tst_appointments::falhaAoGravar_data()
{
    QTest::addColumn<QString>("via");
    QTest::addColumn<QString>("falha");
    QTest::addColumn<QString>("texto");
    const QString cadastrar = QStringLiteral("Ocorreu o seguinte erro ao tentar cadastrar os dados: ");
    const QString editar = QStringLiteral("Ocorreu o seguinte erro ao tentar editar os dados: ");
    // The save names why the database did not open.
    const QString semBanco = QStringLiteral("o arquivo /caminho/que/nao/existe/dados.mdb não foi encontrado.");
    // The column falha names the obstacle that falhaAoGravar sets up: "banco" makes the database
    // file missing, "recusa" makes it refuse the write, "removido" deletes the row first and
    // "data" clears the date.
    QTest::newRow("adicionar sem banco") << "barra novo" << "banco" << cadastrar + semBanco;
    QTest::newRow("editar sem banco") << "barra editar" << "banco" << editar + semBanco;
    QTest::newRow("adicionar recusado") << "barra novo" << "recusa"
                                        << cadastrar + "já existe um registro com este valor.";
    QTest::newRow("editar recusado") << "barra editar" << "recusa"
                                     << editar + "já existe um registro com este valor.";
    // An update that matches no row is no error to the database, so the save has to notice by
    // itself that nothing was changed.
    QTest::newRow("editar o que outro removeu")
        << "barra editar" << "removido" << editar + "o compromisso não foi encontrado; ele pode ter sido removido.";
    QTest::newRow("adicionar sem data") << "barra novo" << "data"
                                        << cadastrar + "a data do compromisso não é uma data válida.";
    QTest::newRow("editar sem data") << "barra editar" << "data"
                                     << editar + "a data do compromisso não é uma data válida.";
}

void tst_appointments::falhaAoGravar()
{
    SOMENTE_NO_ARQUIVO("a database file's own, and SQLite's own triggers");
    QFETCH(QString, via);
    QFETCH(QString, falha);
    QFETCH(QString, texto);
    PlataformaFalsa plataforma;
    const qint64 codigo = inserir({QStringLiteral("2026/12/20")});
    const QString original = guardado(codigo);
    abrir();
    filtrar(QStringLiteral("01122026"), QStringLiteral("31122026"));
    const QString filtrado = topo();
    // The editor opens while the database still works, because editing has to read the row. The
    // obstacle is set up afterwards, so it hits the save and not the opening.
    abrirEditor(via, 0);
    digitar(campo("txthora"), QStringLiteral("07:30"));
    digitar(campo("txtlocal"), QStringLiteral("Portaria"));

    if (falha == QLatin1String("banco")) {
        Configuracoes::gravar(Configuracoes::RedeLocal, QStringLiteral("/caminho/que/nao/existe/dados.mdb"));
    } else if (falha == QLatin1String("recusa")) {
        // Both triggers are created whichever way is being tested, and the one that does not apply
        // stays idle. SQLite reports raise(abort) as a constraint failure, which is why these rows
        // expect the text about an existing value.
        Ambiente::executar(QStringLiteral("create trigger recusa_inclusao before insert on compromisso"
                                          " begin select raise(abort, 'recusado'); end"));
        Ambiente::executar(QStringLiteral("create trigger recusa_alteracao before update on compromisso"
                                          " begin select raise(abort, 'recusado'); end"));
    } else if (falha == QLatin1String("removido")) {
        Ambiente::executar(QStringLiteral("delete from compromisso"));
    } else {
        digitar(dataEditor()->campo(), QString());
    }

    QList<bool> noTopoDurante;
    // Notes the editor's flag at the moment each box appears. An editor that stayed on top would
    // cover the error, so the flag must be off during the box and on again afterwards; both halves
    // are checked below.
    plataforma.aoMostrarMensagem = [&](const PlataformaFalsa::Mensagem &) { noTopoDurante << noTopo(editor()); };
    clicar(filho<QPushButton>(editor(), "cmdok"));

    QVERIFY(!plataforma.mensagens.isEmpty());
    // Looks at the last box, since others may come before it, such as the connection's own report
    // when the file is missing.
    const PlataformaFalsa::Mensagem &erro = plataforma.mensagens.last();
    QCOMPARE(erro.texto, texto);
    QCOMPARE(erro.titulo, QStringLiteral("Erro"));
    QCOMPARE(erro.icone, QMessageBox::Critical);
    QCOMPARE(erro.botoes, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(noTopoDurante.last(), false);

    // Delivers pending deletions now. An editor that had closed itself with deleteLater would
    // otherwise still be found, and the checks that it stays open would pass by mistake.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(editor());
    QVERIFY(editor()->isVisible());
    QVERIFY(noTopo(editor()));
    // What was typed survives the failure, so the person can correct the cause and save again
    // without retyping.
    QCOMPARE(campo("txthora")->text(), QStringLiteral("07:30"));
    QCOMPARE(campo("txtlocal")->text(), QStringLiteral("Portaria"));
    QCOMPARE(topo(), filtrado);
    QCOMPARE(quantos(), falha == QLatin1String("removido") ? 0 : 1);
    if (falha != QLatin1String("removido"))
        QCOMPARE(guardado(codigo), original);
}

void tst_appointments::cancelar_data()
{
    QTest::addColumn<QString>("via");
    QTest::newRow("ao adicionar") << "barra novo";
    QTest::newRow("ao editar") << "barra editar";
}

void tst_appointments::cancelar()
{
    QFETCH(QString, via);
    PlataformaFalsa plataforma;
    const qint64 codigo = inserir({QStringLiteral("2026/12/20")});
    const QString original = guardado(codigo);
    abrir();
    filtrar(QStringLiteral("20122026"), QStringLiteral("20122026"));
    const QString filtrado = topo();
    abrirEditor(via, 0);
    // Something is typed first so that there are changes to throw away; cancelling an untouched
    // editor would prove little.
    digitar(campo("txthora"), QStringLiteral("07:30"));
    digitar(descricao(), QStringLiteral("Não gravar"));
    clicar(filho<QPushButton>(editor(), "cmdsair"));
    QTRY_VERIFY(!editor());
    QCOMPARE(quantos(), 1);
    QCOMPARE(guardado(codigo), original);
    // Unlike a save, cancelling leaves the filter in place and does not go back to showing
    // everything.
    QCOMPARE(topo(), filtrado);
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_appointments::escCancelaOEditor()
{
    PlataformaFalsa plataforma;
    abrir();
    abrirEditor(QStringLiteral("barra novo"));
    QTest::keyClicks(campo("txtlocal"), QStringLiteral("Sala 2"));
    // Escape is sent to the text field that has just been typed in, not to the window, so it also
    // shows that the field lets the key through to the editor.
    QTest::keyClick(campo("txtlocal"), Qt::Key_Escape);
    QTRY_VERIFY(!editor());
    QCOMPARE(Ambiente::lerColuna(QStringLiteral("select count(*) from compromisso")), QStringList({"0"}));
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_appointments::sempreNoTopoForaDaData()
{
    PlataformaFalsa plataforma;
    abrir();
    abrirEditor(QStringLiteral("barra novo"));
    frmcadcompromisso *janelaEditor = editor();
    // hasFocus is true only inside the active window, so the editor has to be active before the
    // focus checks below can mean anything.
    janelaEditor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(janelaEditor));
    QVERIFY(noTopo(janelaEditor));

    QTest::mouseClick(dataEditor()->campo(), Qt::LeftButton);
    QVERIFY(dataEditor()->campo()->hasFocus());
    // The flag is off while the date field has the focus and comes back as soon as another field
    // takes it, whether by mouse or by keyboard; the steps below go both ways.
    QVERIFY(!noTopo(janelaEditor));

    QTest::keyClick(dataEditor()->campo(), Qt::Key_Tab);
    QVERIFY(campo("txthora")->hasFocus());
    QVERIFY(noTopo(janelaEditor));

    QTest::keyClick(campo("txthora"), Qt::Key_Backtab);
    QVERIFY(!noTopo(janelaEditor));
    QTest::mouseClick(campo("txtlocal"), Qt::LeftButton);
    QVERIFY(noTopo(janelaEditor));
}

void tst_appointments::estatisticasAoAbrir()
{
    PlataformaFalsa plataforma;
    inserir({QStringLiteral("2026/12/31")});
    frmestcomp *estatisticas = mostrar<frmestcomp>();
    QCOMPARE(estatisticas->windowTitle(), QStringLiteral("Estatística de compromissos"));
    QCOMPARE(estatisticas->minimumSize(), estatisticas->maximumSize());
    // One appointment is stored, yet all totals are 0: opening the window does not count anything.
    // The numbers appear when carregar is called.
    QCOMPARE(filho<QLabel>(estatisticas, "lblestcomp")->text(),
             QStringLiteral("Total de compromissos cadastrados: 0\r\n\r\n"
                            "Total de compromissos de hoje: 0\r\n\r\n"
                            "Total de compromissos neste mês: 0\r\n\r\n"
                            "Total de compromissos vencidos: 0"));
    auto *fechar = filho<QPushButton>(estatisticas, "cmdok");
    QCOMPARE(fechar->text(), QStringLiteral("Fechar"));
    clicar(fechar);
    QTRY_VERIFY(!aberta<frmestcomp>());
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_appointments::estatisticas_data()
{
    QTest::addColumn<QDate>("hoje");
    QTest::addColumn<QStringList>("datas");
    QTest::addColumn<QList<int>>("totais");
    const QDate fimDoAno(2026, 12, 31);
    // The four totals are all appointments, today's, this month's and the overdue ones, in the
    // order of the lines on screen.
    QTest::newRow("tabela vazia") << fimDoAno << QStringList() << QList<int>{0, 0, 0, 0};
    QTest::newRow("hoje") << fimDoAno << QStringList({"2026/12/31"}) << QList<int>{1, 1, 1, 0};
    // An appointment of 30 December seen on the 31st counts as this month's and also as overdue,
    // so the totals overlap and need not add up. Today's own appointment, in the row above, is not
    // overdue.
    QTest::newRow("ontem no mesmo mês") << fimDoAno << QStringList({"2026/12/30"}) << QList<int>{1, 0, 1, 1};
    QTest::newRow("ontem no mês anterior") << QDate(2026, 12, 1) << QStringList({"2026/11/30"})
                                           << QList<int>{1, 0, 0, 1};
    // The month has to match together with its year: December 2025 and December 2027 are both left
    // out of December 2026, and only the earlier one is overdue.
    QTest::newRow("mesmo mês de outros anos") << fimDoAno << QStringList({"2025/12/31", "2027/12/31"})
                                              << QList<int>{2, 0, 0, 1};
    QTest::newRow("futuro distante") << fimDoAno << QStringList({"2040/06/01"}) << QList<int>{1, 0, 0, 0};
    // Of the seven dates, two are 15 January 2027; these, the 1st and the 31st make 4 for the
    // month; 1 January 2027, 31 December 2026 and 15 January 2026 lie before today, which makes 3
    // overdue.
    QTest::newRow("de tudo um pouco")
        << QDate(2027, 1, 15)
        << QStringList({"2027/01/15", "2027/01/15", "2027/01/01", "2027/01/31", "2026/12/31", "2027/02/15", "2026/01/15"})
        << QList<int>{7, 2, 4, 3};
}

void tst_appointments::estatisticas()
{
    QFETCH(QDate, hoje);
    QFETCH(QStringList, datas);
    QFETCH(QList<int>, totais);
    PlataformaFalsa plataforma;
    plataforma.relogio = QDateTime(hoje, QTime(9, 0));
    for (const QString &d : datas)
        inserir({d});
    frmestcomp *estatisticas = mostrar<frmestcomp>();
    estatisticas->carregar();
    QCOMPARE(filho<QLabel>(estatisticas, "lblestcomp")->text(),
             QStringLiteral("Total de compromissos cadastrados: %1\r\n\r\n"
                            "Total de compromissos de hoje: %2\r\n\r\n"
                            "Total de compromissos neste mês: %3\r\n\r\n"
                            "Total de compromissos vencidos: %4")
                 .arg(totais[0])
                 .arg(totais[1])
                 .arg(totais[2])
                 .arg(totais[3]));
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_appointments::bancoIndisponivel_data()
{
    QTest::addColumn<QString>("janela");
    QTest::newRow("lista") << "lista";
    QTest::newRow("estatísticas") << "estatísticas";
}

void tst_appointments::bancoIndisponivel()
{
    SOMENTE_NO_ARQUIVO("a database file's own");
    QFETCH(QString, janela);
    PlataformaFalsa plataforma;
    // The row is inserted while the database is still reachable, so the zeros checked below come
    // from the failed opening and not from an empty table.
    inserir({QStringLiteral("2026/12/31")});
    Configuracoes::gravar(Configuracoes::RedeLocal, QStringLiteral("/caminho/que/nao/existe/dados.mdb"));
    if (janela == QLatin1String("lista")) {
        abrir();
        QCOMPARE(lista()->contagem(), 0);
        QCOMPARE(topo(), QStringLiteral("Exibindo todos os compromissos"));
    } else {
        frmestcomp *estatisticas = mostrar<frmestcomp>();
        estatisticas->carregar();
        QCOMPARE(filho<QLabel>(estatisticas, "lblestcomp")->text(),
                 QStringLiteral("Total de compromissos cadastrados: 0\r\n\r\n"
                                "Total de compromissos de hoje: 0\r\n\r\n"
                                "Total de compromissos neste mês: 0\r\n\r\n"
                                "Total de compromissos vencidos: 0"));
    }
    // Only the connection's own report: the window adds none.
    QCOMPARE(plataforma.mensagens.size(), 1);
    QVERIFY(plataforma.mensagens[0].texto.startsWith(
        QStringLiteral("Ocorreu o seguinte erro ao tentar abrir o banco de dados: ")));
}

void tst_appointments::estatisticasComArquivoEmUso()
{
    SOMENTE_NO_ARQUIVO("a database file's own");
    PlataformaFalsa plataforma;
    inserir({QStringLiteral("2026/12/31")});
    frmestcomp *estatisticas = mostrar<frmestcomp>();
    estatisticas->carregar();
    QVERIFY(filho<QLabel>(estatisticas, "lblestcomp")->text().startsWith(
        QStringLiteral("Total de compromissos cadastrados: 1\r\n")));

    // Another user holds the file past the wait when the totals are counted again: one box, after one wait.
    const qint64 ms = Ambiente::medirComArquivoTravado([&] { estatisticas->carregar(); });
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].texto,
             QStringLiteral("Ocorreu o seguinte erro ao tentar ler o banco de dados: o banco de dados está em uso por "
                            "outro usuário; tente novamente."));
    // The totals must share one wait. If two reads each waited for the lock, the time would reach
    // about twice EsperaTravado, above this limit of 9/5, or 1.8 times; one wait plus some
    // overhead stays below it.
    QVERIFY2(ms < Ambiente::EsperaTravado * 9 / 5, qPrintable(QStringLiteral("%1 ms").arg(ms)));
    // The earlier total of 1 is not left on screen: after a failed count the window goes back to
    // zeros.
    QCOMPARE(filho<QLabel>(estatisticas, "lblestcomp")->text(),
             QStringLiteral("Total de compromissos cadastrados: 0\r\n\r\n"
                            "Total de compromissos de hoje: 0\r\n\r\n"
                            "Total de compromissos neste mês: 0\r\n\r\n"
                            "Total de compromissos vencidos: 0"));

    // The wait comes back with the next action, which gives its own one box.
    const qint64 outra = Ambiente::medirComArquivoTravado([&] { estatisticas->carregar(); });
    // At least nine tenths of a full wait shows that the second attempt really waited for the file
    // again, instead of giving up at once because the first had failed.
    QVERIFY2(outra >= Ambiente::EsperaTravado * 9 / 10, qPrintable(QStringLiteral("%1 ms").arg(outra)));
    QCOMPARE(plataforma.mensagens.size(), 2);
    // With the file free again the total returns and no box is added, so the failure leaves
    // nothing behind.
    estatisticas->carregar();
    QVERIFY(filho<QLabel>(estatisticas, "lblestcomp")->text().startsWith(
        QStringLiteral("Total de compromissos cadastrados: 1\r\n")));
    QCOMPARE(plataforma.mensagens.size(), 2);
}

void tst_appointments::listaComArquivoEmUso()
{
    SOMENTE_NO_ARQUIVO("a database file's own");
    PlataformaFalsa plataforma;
    inserir({QStringLiteral("2026/12/31")});
    abrir();
    QCOMPARE(lista()->contagem(), 1);
    // Reloads with the list already filled. The limit of 1.8 waits again rules out two waits in a
    // row, and the rows shown before must be gone, not left as if they were current.
    const qint64 ms = Ambiente::medirComArquivoTravado([this] { janela->Carregartudo(); });
    QCOMPARE(plataforma.mensagens.size(), 1);
    QVERIFY2(ms < Ambiente::EsperaTravado * 9 / 5, qPrintable(QStringLiteral("%1 ms").arg(ms)));
    QCOMPARE(lista()->contagem(), 0);
}

void tst_appointments::salvarLista_data()
{
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QByteArray>("inicio");
    // The opening bytes are compared exactly, so line ends are fixed as carriage return plus line
    // feed in both formats.
    QTest::newRow("txt") << "txt" << "Salvar lista de contatos em txt" << QByteArray("LISTA DE COMPROMISSO\r\n\r\n");
    QTest::newRow("html") << "html" << "Salvar lista de contatos em html"
                          << QByteArray("<html>\r\n<head>\r\n<title>LISTA DE COMPROMISSO</title>\r\n");
}

void tst_appointments::salvarLista()
{
    QFETCH(QString, chave);
    QFETCH(QString, titulo);
    QFETCH(QByteArray, inicio);
    PlataformaFalsa plataforma;
    plataforma.respostas.enqueue(QMessageBox::Yes);
    inserir({QStringLiteral("2027/01/10")});
    abrir();
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("compromissos"));
    // The file dialog takes its answer from this queue, so the path has to be there before the
    // click. The file is then expected under exactly this name, with no extension added.
    plataforma.textos.enqueue(arquivo);
    clicarBotao(chave);
    QCOMPARE(plataforma.dialogos.size(), 1);
    QCOMPARE(plataforma.dialogos[0].titulo, titulo);
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith(inicio));
    QVERIFY(bytes.contains("Exibindo todos os compromissos\r\n"));
    QVERIFY(bytes.contains("10/01/2027"));
    // The file is written in a single-byte encoding: "ã" is the one byte E3, where UTF-8 would
    // need two. The escape ends at the "o" because that is no hexadecimal digit; one followed by a
    // letter from a to f would swallow it.
    QVERIFY(bytes.contains("Reuni\xE3o"));
    // No clock is set here, so the 10 days count from the test platform's initial date, 31
    // December 2026, to 10 January 2027.
    QVERIFY(bytes.contains("10 dias"));
    QCOMPARE(plataforma.enderecos, QList<QUrl>({QUrl::fromLocalFile(arquivo)}));
}

void tst_appointments::imprimirLista()
{
    PlataformaFalsa plataforma;
    abrir();
    clicarBotao(QStringLiteral("imprimir"));
    // With an empty list no preview is opened; the person gets one message instead.
    QCOMPARE(plataforma.visualizacoes, 0);
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].texto, QStringLiteral("Não há registros a imprimir"));
    QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Impressão"));

    inserir({QStringLiteral("2027/01/10")});
    // The row was inserted behind the window's back, so the list is loaded again at once; printing
    // takes what the list holds.
    janela->Carregartudo();
    clicarBotao(QStringLiteral("imprimir"));
    QCOMPARE(plataforma.visualizacoes, 1);
    const PaginaGravada &pagina = plataforma.paginas[0];
    for (const char *texto : {"LISTA DE COMPROMISSO", "Data", "Hora", "10/01/2027", "Reunião"})
        QVERIFY2(pagina.mostra(QString::fromUtf8(texto)), texto);
    // The list's columns from the place on would reach past the A4 page's printable width.
    QVERIFY(!pagina.mostra(QStringLiteral("Local do compromisso")));
    // The status comes after the place, so it falls outside the page width as well.
    QVERIFY(!pagina.mostra(QStringLiteral("10 dias")));
    // Printing must leave the font of the list on screen as it was.
    QCOMPARE(lista()->font().pointSize(), 9);
}

void tst_appointments::cargaEmPartesIgualCargaUnica()
{
    SOMENTE_NO_ARQUIVO("seeded with SQLite's own SQL");
    // Enough appointments that the list reads them in several parts, with dates shared by many, and
    // some that are no date.
    constexpr int Muitos = 20000;
    // arg replaces the lowest-numbered marker, %1, so the printf formats stay intact, and the
    // remainder signs are followed by a space, so they are no markers. Multiples of 97 get a text
    // that is no date. For i = 1 the date is "2021/02/02 ". Days stop at 28, so every generated
    // date exists, and the dates repeat after 420 rows, which gives many ties.
    Ambiente::executar(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
        " INSERT INTO compromisso (Data, hora, Titulo, local, descricao)"
        " SELECT CASE i % 97 WHEN 0 THEN 'sem data ' ELSE printf('%04d/%02d/%02d ', 2020 + i % 10, 1 + i % 12,"
        " 1 + i % 28) END, '10:00 ', 'Compromisso ' || i, 'Sala ' || (i % 5), '' FROM n").arg(Muitos));
    abrir();
    // Carregartudo comes back while the load is still going on, with the first row already
    // current, so the window can be used before the rest arrives.
    QVERIFY(lista()->carregando());
    QCOMPARE(lista()->currentIndex().row(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!lista()->carregando(), 30000);

    // The reference is one query read straight through. Ordering by codigo after the date settles
    // ties, so both ways of loading have a single correct order even among rows with the same
    // date.
    Leitura consulta(Conexao(), QStringLiteral("select * from compromisso order by data ASC, codigo"));
    // Today's date goes in because the rows include the status, which depends on it; the list must
    // have used the same day for the two to match.
    const LinhasLista deUmaVez = linhasCompromisso(consulta, Plataforma::atual().agora().date());
    QCOMPARE(lista()->contagem(), Muitos);
    QCOMPARE(deUmaVez.contagem(), Muitos);
    QString diferenca;
    QVERIFY2(Ambiente::mesmasLinhas(*lista(), deUmaVez, &diferenca), qPrintable(diferenca));
    // Parts added later must neither move the selection nor extend it: the first row is still the
    // one selected.
    QCOMPARE(lista()->selecionada(), 0);
    QCOMPARE(lista()->selectionModel()->selectedRows().size(), 1);
}

void tst_appointments::outroProgramaGrava_data()
{
    QTest::addColumn<bool>("filtrado");
    QTest::newRow("todos") << false;
    QTest::newRow("entre duas datas") << true;
}

void tst_appointments::outroProgramaGrava()
{
    SOMENTE_NO_ARQUIVO("a database file's own");
    QFETCH(bool, filtrado);
    PlataformaFalsa plataforma;
    QTemporaryDir pasta(QDir::tempPath() + QStringLiteral("/rede-XXXXXX"));
    const QString caminho = pasta.filePath(QStringLiteral("rede.mdb"));
    Ambiente::usarArquivoEmRede(caminho);
    // Sixty appointments of January 2027, and one of 2028 that the range leaves out.
    Ambiente::executarEm(caminho, QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 59)"
        " INSERT INTO compromisso (Data, hora, Titulo, local, descricao)"
        " SELECT printf('2027/01/%02d', 1 + i / 2), '10:00 ', printf('Reunião %02d', i), ' ', ' ' FROM n"));
    // This one lies outside the filtered range, which ends in 2027, and inside the range typed
    // later without being applied, so its presence tells which of the two is in force.
    Ambiente::executarEm(caminho, QStringLiteral("INSERT INTO compromisso (Data, hora, Titulo, local, descricao)"
                                                 " VALUES ('2028/01/01', '10:00 ', 'Mais tarde', ' ', ' ')"));
    abrir();
    if (filtrado)
        filtrar(QStringLiteral("01/12/2026"), QStringLiteral("31/12/2027"));
    const QString cabecalho = topo();
    const int linhas = lista()->contagem();
    // The range holds the sixty January appointments; without it the one of 2028 makes 61.
    QCOMPARE(linhas, filtrado ? 60 : 61);
    // Dates typed without "Verificar" change nothing, neither now nor at a refresh.
    if (filtrado)
        digitar(filho<SeletorData>(janela, "cbodata2")->campo(), QStringLiteral("31/12/2028"));
    // Selected before scrolling, because selecting a row may itself scroll the list. The sixty
    // rows are in date and insertion order, two per day, so row 40 is "Reunião 40" of 21 January
    // and row 30, put at the top, is of the 16th.
    lista()->selecionar(40);
    lista()->scrollTo(lista()->model()->index(30, 0), QAbstractItemView::PositionAtTop);
    QCOMPARE(lista()->indexAt(QPoint(0, 0)).row(), 30);
    // Keys are remembered instead of row numbers: the new appointment comes in at the top and
    // pushes every row down by one, so row 40 becomes 41 while its key stays.
    const qint64 escolhida = lista()->chave(40);
    const qint64 primeira = lista()->chave(30);

    // Its third save is an appointment of 31/12/2026, before all others.
    Gravador gravador(caminho, 3, QStringLiteral("0"), pasta.path());
    QVERIFY(gravador.terminar());
    // Nothing is clicked here. The list has to notice the other program's save by itself within
    // three seconds, and gains one row.
    QTRY_COMPARE_WITH_TIMEOUT(lista()->contagem(), linhas + 1, 3000);
    QCOMPARE(titulos().first(), QStringLiteral("p0-2"));
    // The filtered list must still leave the 2028 appointment out, although the second field now
    // reads 31/12/2028: a refresh uses the range last applied, not what is typed in the fields.
    QCOMPARE(titulos().contains(QStringLiteral("Mais tarde")), !filtrado);
    QCOMPARE(lista()->chave(lista()->selecionada()), escolhida);
    // The view keeps its place: the row at the top is the same appointment as before, even though
    // its number has changed.
    QCOMPARE(lista()->chave(lista()->indexAt(QPoint(0, 0)).row()), primeira);
    QCOMPARE(topo(), cabecalho);
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_appointments::icalendarioPeloMenu()
{
    PlataformaFalsa plataforma;
    QTemporaryDir pasta;
    inserir({QStringLiteral("2026/11/30")});
    Compromisso dentista{QStringLiteral("2026/12/15")};
    dentista.titulo = QStringLiteral("Dentista");
    inserir(dentista);
    abrir();
    // The filter leaves one of the two appointments on screen, so the count of exported ones tells
    // the list shown apart from the whole table.
    filtrar(QStringLiteral("01122026"), QStringLiteral("31122026"));

    // The list on screen goes out, named as a calendar file.
    const QString caminho = pasta.filePath(QStringLiteral("agenda.ics"));
    // The name is given without an extension, and the file is expected with ".ics" added to it.
    plataforma.textos.enqueue(pasta.filePath(QStringLiteral("agenda")));
    escolherNoMenu(0, "mnuexportarical");
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].texto, QStringLiteral("1 compromissos exportados para %1.").arg(caminho));
    QCOMPARE(plataforma.mensagens[0].icone, QMessageBox::Information);
    QFile arquivo(caminho);
    QVERIFY(arquivo.open(QIODevice::ReadOnly));
    const QByteArray texto = arquivo.readAll();
    QCOMPARE(texto.count("BEGIN:VEVENT"), 1);
    QVERIFY2(texto.contains("SUMMARY:Dentista\r\n"), texto.constData());

    // Taken back, it is the same appointment, not a second one; the list then shows every appointment.
    Ambiente::executar(QStringLiteral("update compromisso set Titulo = 'Mudado' where Titulo = 'Dentista'"));
    // The stored title was changed after the export, so the import has to recognise the
    // appointment by something other than its title and put the exported one back: 0 added, 1
    // updated, still two rows.
    plataforma.textos.enqueue(caminho);
    escolherNoMenu(0, "mnuimportarical");
    QCOMPARE(plataforma.mensagens.size(), 2);
    QCOMPARE(plataforma.mensagens[1].texto, QStringLiteral("0 compromissos importados, 1 atualizados, 0 tarefas, notas e"
                                                           " eventos sem data ignorados."));
    QCOMPARE(plataforma.mensagens[1].titulo, QStringLiteral("Importar compromissos"));
    QCOMPARE(quantos(), 2);
    QCOMPARE(topo(), QStringLiteral("Exibindo todos os compromissos"));
    // The November appointment was not in the file and keeps its title; the other has its exported
    // title again.
    QCOMPARE(titulos(), QStringList({"Reunião", "Dentista"}));

    const QString outro = pasta.filePath(QStringLiteral("contatos.ics"));
    QFile csv(outro);
    // The name ends in ".ics" but the content is a table of contacts, so the refusal must come
    // from reading the file and not from its extension.
    QVERIFY(csv.open(QIODevice::WriteOnly) && csv.write("nome;telefone\r\nAna;1234\r\n") > 0);
    // Closed before the import so that the bytes have left the buffer and are in the file when it
    // is read.
    csv.close();
    plataforma.textos.enqueue(outro);
    escolherNoMenu(0, "mnuimportarical");
    QCOMPARE(plataforma.mensagens.size(), 3);
    QCOMPARE(plataforma.mensagens[2].texto, QStringLiteral("O arquivo escolhido não é um calendário iCalendar; nenhum"
                                                           " compromisso foi importado."));
    QCOMPARE(plataforma.mensagens[2].icone, QMessageBox::Warning);
    QCOMPARE(quantos(), 2);

    // A pipe named as a calendar is refused at once, never waited on.
    const QString fila = pasta.filePath(QStringLiteral("fila.ics"));
    // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
    // does here, so an import that simply opened the path would hang the test. Mode 0600 lets the
    // owner read it, so the refusal is not a matter of permissions.
    QVERIFY(::mkfifo(QFile::encodeName(fila).constData(), 0600) == 0);
    plataforma.textos.enqueue(fila);
    escolherNoMenu(0, "mnuimportarical");
    QCOMPARE(plataforma.mensagens.size(), 4);
    QCOMPARE(plataforma.mensagens[3].texto, QStringLiteral("Ocorreu o seguinte erro ao tentar importar os compromissos:"
                                                           " não foi possível ler o arquivo %1.")
                                                .arg(fila));
    QCOMPARE(quantos(), 2);
}

// The class is declared in a source file, so the code moc generates for it has to be included
// here, after the declaration, for its signals, slots and test functions to be known to Qt.
LUMARO_TEST_MAIN(tst_appointments)
#include "tst_appointments.moc"

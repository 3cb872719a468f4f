/*
 * Builds the main window and routes the person's choices to the rest of the program. A menu action
 * opens its window, starts a helper or calls a method here; a toolbar button carries a key that
 * botaoClicado turns into a trigger of a menu action or, for buying, into a site page. Backup and
 * restore ask for files and confirmation through Plataforma and leave the file work to Banco. The
 * donation button is placed by hand after each resize and show.
 */
#include "frmprincipal.h"
#include "ui_frmprincipal.h"

#include "conexao.h"
#include "configuracoes.h"
#include "frmaniversariantes.h"
#include "frmanotacoes.h"
#include "frmcalculardias.h"
#include "frmcalendario.h"
#include "frmcompromisso.h"
#include "frmcontato.h"
#include "frmdespertador.h"
#include "frmenviar.h"
#include "frmestagenda.h"
#include "frmestcomp.h"
#include "frmgrupo.h"
#include "frmjurosdesconto.h"
#include "frmjurosparcelado.h"
#include "frmrede.h"
#include "frmsobre.h"
#include "frmretagenda.h"
#include "frmretcompromisso.h"
#include "janelas.h"
#include "plataforma.h"
#include "servidorconfigurado.h"
#include "transferencia.h"

#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// 15 twips make one pixel at 96 dpi.
constexpr int RecuoDoacao = 3120 / 15;
constexpr int TopoDoacao = 840 / 15;

// Shared by the save and the open dialog: a caption and a pattern parted by a bar, not the
// "caption (*.mdb)" form of Qt's own dialogs.
const QString FiltroCopia = QStringLiteral("Cópia de segurança do Lumaro|*.mdb");

const QStringList Calculadoras = {
    QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),     QStringLiteral("galculator"),
    QStringLiteral("qalculate-gtk"),    QStringLiteral("mate-calc"), QStringLiteral("xcalc"),
};
const QStringList Editores = {
    QStringLiteral("gnome-text-editor"), QStringLiteral("gedit"), QStringLiteral("kate"), QStringLiteral("kwrite"),
    QStringLiteral("mousepad"),          QStringLiteral("pluma"), QStringLiteral("xed"),
};

} // namespace

frmprincipal::frmprincipal(QWidget *pai) : QMainWindow(pai), ui(new Ui::frmprincipal)
{
    // Makes the compiled-in resources known before a ":/" path is asked for, such as the mark
    // below. If they are linked from a static library, they could be missing without this call.
    Q_INIT_RESOURCE(lumaro);
    ui->setupUi(this);
    Janelas::registrarPrincipal(this);
    // 810 twips are 54 pixels. posicionarDoacao counts on about this height: its 56 pixels below
    // the menu bar clear the toolbar by 2.
    ui->tbrbarra->setFixedHeight(810 / 15);
    ui->StatusBar1->addWidget(new QLabel(QStringLiteral("Seja bem vindo ao software"), ui->StatusBar1), 1);

    // The keys are the link to botaoClicado, whose table uses the same strings; a key changed here
    // must change there too.
    definirChaves({
        {ui->tbcontato, "contato"},     {ui->tbcompromisso, "compromisso"}, {ui->tbaniversariante, "aniversariante"},
        {ui->tbdespertador, "despertador"}, {ui->tbanotacoes, "anotacoes"}, {ui->tbcomprar, "comprar"},
        {ui->tbfechar, "fechar"},
    });
    // One connection covers the whole toolbar. It answers the shortcuts below as well, because the
    // signal also comes for an action triggered without a click.
    connect(ui->tbrbarra, &QToolBar::actionTriggered, this, &frmprincipal::botaoClicado);
    // The launchers answer Ctrl+1, Ctrl+2, … in their order on the toolbar.
    int numero = 0;
    // Qt's digit keys have consecutive codes, so the fourth launcher, tbdespertador, gets Key_1 +
    // 3, which is Ctrl+4.
    for (QAction *lancador : {ui->tbcontato, ui->tbcompromisso, ui->tbaniversariante, ui->tbdespertador, ui->tbanotacoes})
        lancador->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + numero++)));

    connect(ui->mnucadcontato, &QAction::triggered, this, [] { mostrar<frmcontato>()->Carregartudo(); });
    connect(ui->nugrupocont, &QAction::triggered, this, [] { mostrar<frmgrupo>(); });
    connect(ui->mnucadcomp, &QAction::triggered, this, [] { mostrar<frmcompromisso>()->Carregartudo(); });
    connect(ui->mnucaddesp, &QAction::triggered, this, [] { mostrar<frmdespertador>(); });
    connect(ui->mnuanotacoes, &QAction::triggered, this, [] { mostrar<frmanotacoes>(); });
    connect(ui->mnurede, &QAction::triggered, this, [] { mostrar<frmrede>(); });
    connect(ui->mnuestcontato, &QAction::triggered, this, [] { mostrar<frmestagenda>()->carregar(); });
    connect(ui->mnuestcomp, &QAction::triggered, this, [] { mostrar<frmestcomp>()->carregar(); });
    connect(ui->mnucalendario, &QAction::triggered, this, [] { mostrar<frmcalendario>(); });
    connect(ui->frmcalcjuros, &QAction::triggered, this, [] { mostrar<frmjurosdesconto>(); });
    connect(ui->mnucalparcelas, &QAction::triggered, this, [] { mostrar<frmjurosparcelado>(); });
    connect(ui->mnucalcdias, &QAction::triggered, this, [] { mostrar<frmcalculardias>(); });
    connect(ui->mnufazercopia, &QAction::triggered, this, &frmprincipal::fazerCopia);
    connect(ui->mnurestaurarcopia, &QAction::triggered, this, &frmprincipal::restaurarCopia);
    connect(ui->mnuenviaragenda, &QAction::triggered, this, &frmprincipal::enviarAgenda);
    connect(ui->mnuretaggeral, &QAction::triggered, this, [] { frmretagenda::abrir(RelatorioContatos::Geral); });
    connect(ui->mnuretagpf, &QAction::triggered, this, [] { frmretagenda::abrir(RelatorioContatos::PessoaFisica); });
    connect(ui->mnuretagpj, &QAction::triggered, this, [] { frmretagenda::abrir(RelatorioContatos::PessoaJuridica); });
    connect(ui->mnucompgerl, &QAction::triggered, this, [] { frmretcompromisso::abrir(RelatorioCompromissos::Geral); });
    connect(ui->mnucompdia, &QAction::triggered, this, [] { frmretcompromisso::abrir(RelatorioCompromissos::DoDia); });
    connect(ui->mnucompmes, &QAction::triggered, this, [] { frmretcompromisso::abrir(RelatorioCompromissos::DoMes); });
    connect(ui->mnuretniver, &QAction::triggered, this, [] { frmaniversariantes::abrir(); });
    connect(ui->mnuimportarcontatos, &QAction::triggered, this, [this] { importarContatos(this); });
    connect(ui->mnuexportarcontatos, &QAction::triggered, this, [this] { exportarContatos(this); });
    connect(ui->mnufim, &QAction::triggered, this, &QWidget::close);
    connect(ui->mnucalc, &QAction::triggered, this, [] { Plataforma::atual().iniciarPrograma(Calculadoras); });
    connect(ui->mnunotepad, &QAction::triggered, this, [] { Plataforma::atual().iniciarPrograma(Editores); });
    connect(ui->mnusoftware, &QAction::triggered, this, [this] { abrirPagina({}); });
    connect(ui->mnusuporte, &QAction::triggered, this, [this] { abrirPagina(QStringLiteral("/suporte.aspx")); });
    connect(ui->mnufaleconosco, &QAction::triggered, this, [this] { abrirPagina(QStringLiteral("/contato.aspx")); });
    connect(ui->mnunewsletter, &QAction::triggered, this, [this] { abrirPagina(QStringLiteral("/newsletter.aspx")); });
    connect(ui->mnusite, &QAction::triggered, this, [this] { abrirPagina({}); });
    connect(ui->mnusobre, &QAction::triggered, this, [] { mostrar<frmsobre>(); });
    connect(ui->cmdregistrar, &QPushButton::clicked, this, [this] { abrirPagina(QStringLiteral("/")); });

    // The program's mark in the middle of the empty desk; the donation button stays free of layouts.
    auto *marca = new QLabel(ui->centralwidget);
    // The mark sits at the bottom of the upper half and the name at the top of the lower one; with
    // equal stretch they meet in the middle at any window size.
    marca->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    marca->setPixmap(QIcon(QStringLiteral(":/lumaro.svg")).pixmap(128, 128));
    auto *nome = new QLabel(QStringLiteral("<span style=\"font-size:28pt; color:#4a6f96;\">Lumaro</span><br>"
                                           "<span style=\"font-size:12pt; color:#6d88a6;\">Agenda pessoal e profissional</span>"),
                            ui->centralwidget);
    nome->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto *centro = new QVBoxLayout(ui->centralwidget);
    centro->addWidget(marca, 1);
    centro->addWidget(nome, 1);
    // The labels were created after the button and so lie above it; raising it keeps it visible
    // and clickable where they overlap.
    ui->cmdregistrar->raise();

    // The menu captions carry no access keys, so F10 opens the menu bar from the keyboard.
    auto *abrirMenus = new QShortcut(QKeySequence(Qt::Key_F10), this);
    // The first menu is made active so that the arrow keys start from it. constFirst needs a menu
    // bar with at least one entry.
    connect(abrirMenus, &QShortcut::activated, this, [this] {
        menuBar()->setFocus(Qt::ShortcutFocusReason);
        menuBar()->setActiveAction(menuBar()->actions().constFirst());
    });
    CarregarInicio();
}

frmprincipal::~frmprincipal()
{
    delete ui;
}

void frmprincipal::CarregarInicio()
{
    // Nothing runs at start: the database is opened by the first window that loads data.
}

void frmprincipal::botaoClicado(QAction *botao)
{
    // Triggering the menu action keeps its handler the one place that says how a window is opened
    // and loaded. Buying opens its page directly.
    despachar(botao, {
                         {"contato", [this] { ui->mnucadcontato->trigger(); }},
                         {"compromisso", [this] { ui->mnucadcomp->trigger(); }},
                         {"aniversariante", [this] { ui->mnuretniver->trigger(); }},
                         {"despertador", [this] { ui->mnucaddesp->trigger(); }},
                         {"anotacoes", [this] { ui->mnuanotacoes->trigger(); }},
                         {"comprar", [this] { abrirPagina(QStringLiteral("/produtos/lumaro/comprar.aspx")); }},
                         {"fechar", [this] { ui->mnufim->trigger(); }},
                     });
}

void frmprincipal::fazerCopia()
{
    ConectarBanco();
    if (!Conexao().isOpen())
        return; // ConectarBanco has told the person why
    Plataforma &plataforma = Plataforma::atual();
    // Text in quotes is taken as it stands. Without them the d of ".mdb" would be read as the day,
    // giving ".m5b" on the fifth. Year, month and day in this order make the names sort by date.
    const QString nome = plataforma.agora().date().toString(QStringLiteral("'lumaro-'yyyy-MM-dd'.mdb'"));
    const QString destino = plataforma.arquivoSalvar(this, QStringLiteral("Fazer cópia de segurança"), FiltroCopia, nome);
    if (destino.isEmpty())
        return;
    QString erro;
    if (!Banco::copiarPara(destino, &erro)) {
        plataforma.mensagem(this, QStringLiteral("Ocorreu o seguinte erro ao tentar fazer a cópia de segurança: ") + erro,
                            QStringLiteral("Erro"), QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    plataforma.mensagem(this, QStringLiteral("A cópia de segurança foi gravada em ") + QDir::toNativeSeparators(destino)
                                  + QStringLiteral("."),
                        QStringLiteral("Backup"), QMessageBox::Information, QMessageBox::Ok);
}

void frmprincipal::enviarAgenda()
{
    // The file the settings name goes, whichever database the program uses now.
    frmenviar::enviar(this, Banco::arquivoConfigurado(), ServidorConfigurado::ler());
}

// Chooses the file, checks it, asks, replaces the data, reconnects and reloads the open windows.
// Each return before Banco::restaurar leaves the current data in place.
void frmprincipal::restaurarCopia()
{
    // No connection first: a current file that no longer opens is when a backup matters most.
    Plataforma &plataforma = Plataforma::atual();
    const QString origem = plataforma.arquivoAbrir(this, QStringLiteral("Restaurar cópia de segurança"), FiltroCopia, {});
    if (origem.isEmpty())
        return;
    auto falhou = [&](const QString &erro) {
        plataforma.mensagem(this, QStringLiteral("Ocorreu o seguinte erro ao tentar restaurar a cópia de segurança: ") + erro,
                            QStringLiteral("Erro"), QMessageBox::Critical, QMessageBox::Ok);
    };
    // An empty text means the copy passed. The check precedes the question, so nobody is asked to
    // give up their data for a file that would then be refused.
    if (const QString erro = Banco::conferirCopia(origem); !erro.isEmpty())
        return falhou(erro);
    const auto resposta = plataforma.mensagem(
        this, QStringLiteral("Os dados atuais serão substituídos pelos da cópia de segurança ")
                  + QDir::toNativeSeparators(origem) + QStringLiteral(". Deseja continuar?"),
        QStringLiteral("Restaurar cópia de segurança"), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
    if (resposta != QMessageBox::Yes)
        return;
    // Fixed once, because the same path is used twice: restaurar receives it for the data being
    // replaced, and the closing message tells the person where that data went.
    const QString anterior = Banco::copiaAnterior(plataforma.agora());
    QString erro;
    if (!Banco::restaurar(origem, anterior, &erro))
        return falhou(erro);
    ConectarBanco();

    // aberta gives null for a window that is not open, so a closed one is skipped; mostrar in its
    // place would bring up windows the person had not opened.
    if (auto *janela = aberta<frmcontato>())
        janela->Carregartudo();
    if (auto *janela = aberta<frmcompromisso>())
        janela->Carregartudo();
    if (auto *janela = aberta<frmgrupo>())
        janela->CarregarGrupo();
    if (auto *janela = aberta<frmestagenda>())
        janela->carregar();
    if (auto *janela = aberta<frmestcomp>())
        janela->carregar();
    plataforma.mensagem(this, QStringLiteral("A cópia de segurança foi restaurada. Os dados anteriores foram guardados em ")
                                  + QDir::toNativeSeparators(anterior) + QStringLiteral("."),
                        QStringLiteral("Backup"), QMessageBox::Information, QMessageBox::Ok);
}

// The path is appended with no separator, so it must start with a slash or be empty; an empty one
// opens the address as configured.
void frmprincipal::abrirPagina(const QString &caminho)
{
    AbrirArquivo(Configuracoes::enderecoSite() + caminho, this);
}

void frmprincipal::posicionarDoacao()
{
    // The button keeps its right edge near the window's right edge, just under the toolbar.
    const QPoint cliente = ui->centralwidget->mapFrom(this, QPoint(0, menuBar()->height()));
    // The position is in the central widget's coordinates, hence the mapping of the menu bar's
    // lower edge. With a menu bar of 24 pixels and the toolbar's 54 right below it, the central
    // widget starts at 78: the edge maps to -54, and adding 56 gives y = 2. A frame 800 wide puts
    // the button's left edge at 800 - 208 = 592.
    ui->cmdregistrar->move(frameGeometry().width() - RecuoDoacao, cliente.y() + TopoDoacao);
}

void frmprincipal::resizeEvent(QResizeEvent *evento)
{
    QMainWindow::resizeEvent(evento);
    posicionarDoacao();
}

// frameGeometry counts the window's frame, which may be unknown while the window is hidden, so the
// position is worked out again on showing.
void frmprincipal::showEvent(QShowEvent *evento)
{
    QMainWindow::showEvent(evento);
    posicionarDoacao();
}

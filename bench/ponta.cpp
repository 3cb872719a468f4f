/*
 * Measures what a person waits for, from an action to the moment a list with rows is on screen.
 * EsperaPintura watches the whole application's events: armar() starts a wait, esperar() turns the
 * event loop, and the filter ends the measured time at the matching paint. medirAbertura() uses
 * two of them to set the program's list against a plain window fed with raw rows. Between turns
 * the pending work of one side is run out so that it does not fall into the other's time.
 */
#include "ponta.h"

#include "medida.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPointer>
#include <QTableView>
#include <QVBoxLayout>

EsperaPintura::EsperaPintura(const QString &lista) : m_lista(lista)
{
    // Installed on the application and not on a view, because the list awaited may not exist yet.
    qApp->installEventFilter(this);
}

EsperaPintura::~EsperaPintura()
{
    qApp->removeEventFilter(this);
}

// Forgets the previous wait, so it must be called before the action that leads to the paint. With
// a view, which must already have its model, paints are ignored until that model is reset or gains
// rows.
void EsperaPintura::armar(QAbstractItemView *vista)
{
    // Connections of an earlier wait would otherwise let an old model's change count for this one.
    disconnect(m_reinicio);
    disconnect(m_insercao);
    m_pintada = nullptr;
    m_mudou = false;
    m_exigeMudanca = vista != nullptr;
    if (vista) {
        m_reinicio = connect(vista->model(), &QAbstractItemModel::modelReset, this, [this] { m_mudou = true; });
        m_insercao = connect(vista->model(), &QAbstractItemModel::rowsInserted, this, [this] { m_mudou = true; });
    }
}

// Returns at once if the paint already came, for instance inside the action itself. Events are
// polled without sleeping, and after 600000 ms, ten minutes, the run stops.
QAbstractItemView *EsperaPintura::esperar()
{
    QElapsedTimer relogio;
    relogio.start();
    while (!m_pintada) {
        QCoreApplication::processEvents();
        if (relogio.elapsed() > 600000)
            qFatal("%s was never painted with rows", qPrintable(m_lista));
    }
    return m_pintada;
}

bool EsperaPintura::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::Paint && !m_pintada && (m_mudou || !m_exigeMudanca)) {
        auto *vista = qobject_cast<QAbstractItemView *>(objeto->parent());
        // Paint events go to the viewport, whose parent is the view. A paint of a list still
        // without rows does not count.
        if (vista && vista->viewport() == objeto && vista->objectName() == m_lista && vista->model()->rowCount() > 0) {
            // Must be set before sendEvent(): the event passes through this filter again, and this
            // value makes that second pass return false and reach the viewport.
            m_pintada = vista;
            // The view paints now, inside the paint under way, and the time ends with it: what the
            // same processEvents() call runs afterwards (the next part of a load) is not waited for.
            QCoreApplication::sendEvent(objeto, evento);
            Medida::marcarFim();
            // The viewport has already had this event, so it is held back here to avoid painting
            // twice.
            return true;
        }
    }
    return false;
}

// Takes the rows over by move. The reset signals around the exchange make the view drop what it
// knew of the old rows.
void ModeloSimples::definir(LinhasBrutas &&linhas)
{
    beginResetModel();
    m_linhas = std::move(linhas);
    endResetModel();
}

int ModeloSimples::rowCount(const QModelIndex &pai) const
{
    // A table has no child rows, so a valid parent has none.
    return pai.isValid() ? 0 : m_linhas.contagem();
}

int ModeloSimples::columnCount(const QModelIndex &pai) const
{
    return pai.isValid() ? 0 : int(m_colunas.size());
}

QVariant ModeloSimples::data(const QModelIndex &indice, int papel) const
{
    if (papel != Qt::DisplayRole || !indice.isValid())
        return {};
    // The view carries its length and need not end in a null byte, so the size is passed on. The
    // text is converted at each request, not stored.
    const std::string_view t = m_linhas.texto(indice.row(), indice.column());
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

QVariant ModeloSimples::headerData(int secao, Qt::Orientation orientacao, int papel) const
{
    if (papel != Qt::DisplayRole || orientacao != Qt::Horizontal)
        return {};
    return m_colunas[secao].cabecalho;
}

JanelaSimples::JanelaSimples(const QList<Coluna> &colunas, const QSize &tamanhoLista)
    : m_modelo(colunas), m_busca(new QLineEdit(this)), m_vista(new QTableView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_busca);
    layout->addWidget(m_vista);
    m_vista->setObjectName(VistaSimples);
    // With the row header hidden and its sections fixed, no time goes into fitting row heights to
    // their contents.
    m_vista->verticalHeader()->hide();
    m_vista->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_vista->setShowGrid(false);
    m_vista->setModel(&m_modelo);
    m_vista->setFixedSize(tamanhoLista);
    // Widths come after setModel(), as the header has no sections to resize before it knows the
    // columns.
    for (int i = 0; i < colunas.size(); ++i)
        m_vista->horizontalHeader()->resizeSection(i, colunas[i].largura);
}

namespace {

// Closes the window that holds the view and lets it be deleted.
void fechar(QAbstractItemView *vista)
{
    // On the first plain turn there is no earlier plain window to close.
    if (!vista)
        return;
    vista->window()->close();
    // processEvents() alone leaves a deferred deletion queued, so it is delivered by name;
    // otherwise closed windows would pile up between turns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

// Looks up the row at the viewport's lowest pixel: index 24 there means 25 rows. If no row reaches
// that far, the whole list fits and its row count is returned.
int primeiraTela(const QAbstractItemView *vista)
{
    const QModelIndex ultima = vista->indexAt(QPoint(1, vista->viewport()->height() - 1));
    return ultima.isValid() ? ultima.row() + 1 : vista->model()->rowCount();
}

Medida::Tempos medirAbertura(const QString &nome, QWidget *principal, const char *acao, const char *lista,
                             const QList<Coluna> &colunas, const std::function<LinhasBrutas(int limite)> &lerBruto)
{
    QAction *menu = principal->findChild<QAction *>(QLatin1String(acao));
    if (!menu)
        qFatal("no menu action %s", acao);
    // Each side has its own wait, told apart by the view's object name.
    EsperaPintura nossa(QString::fromLatin1(lista));
    EsperaPintura simples(VistaSimples);
    // These turn null when their window is deleted, so a later turn does not reach for a view that
    // is gone.
    QPointer<QAbstractItemView> pintada;
    QPointer<JanelaSimples> janela;
    auto abrirNossa = [&] {
        // Armed before the trigger, since the list may paint while the action is still running.
        nossa.armar();
        menu->trigger();
        pintada = nossa.esperar();
    };
    // A first opening, untimed, tells how many rows the first screen holds and the list's size.
    abrirNossa();
    const int tela = primeiraTela(pintada);
    const QSize tamanho = pintada->size();

    // Our window from the last turn is closed just before the next opening, so after the final
    // turn one is still there for conferir() to compare.
    const Medida::Tempos t = Medida::emTurnos({abrirNossa,
                                               [&] {
                                                   fechar(pintada);
                                                   assentar();
                                               }},
                                              {[&] {
                                                   // Building the window, reading one screen of rows
                                                   // and showing them all count in the plain side's
                                                   // time.
                                                   simples.armar();
                                                   janela = new JanelaSimples(colunas, tamanho);
                                                   // Lets close() in fechar() delete the window too.
                                                   janela->setAttribute(Qt::WA_DeleteOnClose);
                                                   janela->modelo().definir(lerBruto(tela));
                                                   janela->show();
                                                   simples.esperar();
                                               },
                                               [&] {
                                                   // Ours reads the rest of its rows after its paint.
                                                   esperarCarga(qobject_cast<ListaTabela *>(pintada.data()));
                                                   fechar(janela ? janela->vista() : nullptr);
                                                   assentar();
                                               }});
    fechar(janela->vista());
    // The last window of ours is still open: the raw rows are checked against what it shows.
    conferir(qPrintable(nome), qobject_cast<ListaTabela *>(pintada.data()), lerBruto(tela), true);
    fechar(pintada);
    Medida::imprimir(nome, t.nosso, t.cru);
    return t;
}

// Returns at once when nothing is being loaded. The list must not be null: medirAbertura() passes
// the result of a cast, so the view it opens has to be a ListaTabela.
void esperarCarga(ListaTabela *lista)
{
    while (lista->carregando())
        QCoreApplication::processEvents();
}

// Keeps polling for the full 50 ms even when no event is waiting, so that short timers also get to
// fire.
void assentar()
{
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < 50)
        QCoreApplication::processEvents();
}

void teclar(QLineEdit *busca, QChar letra)
{
    // Works for A to Z only, where key codes follow the letters: 'c' becomes 'C', 67 - 65 = 2, and
    // Qt::Key_A + 2 is Qt::Key_C. The event's text keeps the case given.
    const int tecla = Qt::Key_A + (letra.toUpper().unicode() - u'A');
    QKeyEvent pressionar(QEvent::KeyPress, tecla, Qt::NoModifier, QString(letra));
    QKeyEvent soltar(QEvent::KeyRelease, tecla, Qt::NoModifier, QString(letra));
    // sendEvent() delivers directly, so the box has handled the key by the time this returns, and
    // the events can live on the stack.
    QCoreApplication::sendEvent(busca, &pressionar);
    QCoreApplication::sendEvent(busca, &soltar);
}

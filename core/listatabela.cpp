/*
 * Packs the rows of a query into compact storage, offers them through a model and shows them in a
 * table view that places rows by arithmetic on one height. A load reads a first screen at once,
 * then the rest in timed parts through the event loop. A list that passes the limit changes over
 * to counting order keys, and its texts are then read by block as the view scrolls. The open read,
 * the row reader and the timer are shared by these steps: with a read open, a set m_lerLinha means
 * whole rows are being read, a null one that keys are being counted. A read may run the event
 * loop, so its callers check whether another load took its place.
 */
#include "listatabela.h"

#include "linhasporchave.h"
#include "textos.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// Rows are stored in blocks of this size, the first ones smaller for short lists; a longer row gets
// a block of its own.
constexpr size_t TamanhoBloco = 256 * 1024;
constexpr size_t PrimeiroBloco = 4 * 1024;

} // namespace

// Closes the row before, then notes the block and offset where the new one begins. Its cells must
// follow before the next call, since celula() writes to the last row.
void LinhasLista::novaLinha(qint64 chave)
{
    if (m_contagem > 0)
        completarLinha();
    m_linhas.caber(size_t(m_contagem) + 1);
    m_fins.caber(size_t(m_contagem) + 1);
    if (m_blocos.empty())
        mudarDeBloco(0);
    m_linhas.em(size_t(m_contagem)) = {chave, quint32(m_blocos.size() - 1), 0, quint32(m_usado)};
    ++m_contagem;
    m_celulasNaLinha = 0;
}

void LinhasLista::celula(QUtf8StringView texto)
{
    // A cell given before any row, or past the last column, is dropped.
    if (m_contagem == 0 || m_celulasNaLinha >= m_colunas)
        return;
    const size_t tamanho = size_t(texto.size());
    // The space asked for is the whole row's so far plus this cell, since the row moves as one:
    // 100 bytes written and a cell of 50 ask for 150.
    if (m_usado + tamanho > m_tamanhoBloco)
        mudarDeBloco(m_usado - m_linhas.em(size_t(m_contagem - 1)).inicio + tamanho);
    if (tamanho > 0)
        std::memcpy(m_blocos.back().get() + m_usado, texto.data(), tamanho);
    m_usado += tamanho;
    // Ends are counted from the row's own start, so they stay right when the row moves to another
    // block. Cells "ab", "" and "c" give the ends 2, 2 and 3.
    guardarFim(quint32(m_usado - m_linhas.em(size_t(m_contagem - 1)).inicio));
    ++m_celulasNaLinha;
}

void LinhasLista::celula(QStringView texto)
{
    // The converted bytes live until the end of this statement, long enough for the call to copy
    // them.
    celula(QUtf8StringView(texto.toUtf8()));
}

void LinhasLista::adicionar(const QStringList &celulas, qint64 chave)
{
    novaLinha(chave);
    for (const QString &c : celulas)
        celula(c);
}

void LinhasLista::guardarFim(quint32 fim)
{
    const int linha = m_contagem - 1;
    Linha &atual = m_linhas.em(size_t(linha));
    // Ends take 16 bits until a row passes 65,535 bytes; then the ends already noted are copied to
    // a 32-bit list of its own. With cells of 40,000 and 30,000 bytes, the second end, 70,000,
    // causes the change.
    if (atual.longa == 0 && fim > 0xFFFF) {
        std::vector<quint32> fins(size_t(m_colunas), 0);
        for (int c = 0; c < m_celulasNaLinha; ++c)
            fins[size_t(c)] = m_fins.em(size_t(linha), size_t(c));
        m_finsLongos[linha] = std::move(fins);
        atual.longa = 1;
    }
    if (atual.longa)
        m_finsLongos[linha][size_t(m_celulasNaLinha)] = fim;
    else
        m_fins.em(size_t(linha), size_t(m_celulasNaLinha)) = quint16(fim);
}

// Opens a new last block and carries the unfinished row over to its start. `preciso` is the room
// that row needs, the bytes already written included; it is 0 for the first block of all.
void LinhasLista::mudarDeBloco(size_t preciso)
{
    // The row being written moves along, so that a row never spans two blocks.
    const size_t inicio = m_contagem > 0 ? m_linhas.em(size_t(m_contagem - 1)).inicio : m_usado;
    const size_t jaEscrito = m_usado - inicio;
    // Sizes double from 4 KB up to 256 KB, so a short list costs little and a long one has few
    // blocks.
    const size_t normal = m_blocos.empty() ? PrimeiroBloco : std::min(TamanhoBloco, 2 * m_tamanhoBloco);
    // A row too long for that gets at least twice the last block's size, so that one growing cell
    // by cell is not copied anew for each cell.
    const size_t tamanho = preciso <= normal ? normal : std::max(preciso, 2 * m_tamanhoBloco);
    auto bloco = std::make_unique_for_overwrite<char[]>(tamanho);
    if (jaEscrito > 0)
        std::memcpy(bloco.get(), m_blocos.back().get() + inicio, jaEscrito);
    // A block that held only this row has nothing else to keep.
    if (!m_blocos.empty() && inicio == 0 && m_contagem > 0)
        m_blocos.back() = std::move(bloco);
    else
        m_blocos.push_back(std::move(bloco));
    m_tamanhoBloco = tamanho;
    m_usado = jaEscrito;
    // Only the row's place changes; its ends, counted from its start, still hold.
    if (m_contagem > 0) {
        Linha &atual = m_linhas.em(size_t(m_contagem - 1));
        atual.bloco = quint32(m_blocos.size() - 1);
        atual.inicio = 0;
    }
}

// Gives the cells a row lacks the end of its last one, so they read as empty. novaLinha() calls
// this for the row before, and so the last row may still be open, which texto() has to allow for.
void LinhasLista::completarLinha()
{
    const quint32 tamanho = quint32(m_usado - m_linhas.em(size_t(m_contagem - 1)).inicio);
    while (m_celulasNaLinha < m_colunas) {
        guardarFim(tamanho);
        ++m_celulasNaLinha;
    }
}

quint32 LinhasLista::fim(int linha, int coluna) const
{
    if (m_linhas.em(size_t(linha)).longa)
        return m_finsLongos.at(linha)[size_t(coluna)];
    return m_fins.em(size_t(linha), size_t(coluna));
}

QString LinhasLista::texto(int linha, int coluna) const
{
    if (linha < 0 || linha >= contagem() || coluna < 0 || coluna >= m_colunas)
        return {};
    // The row being written has only the cells given so far.
    if (linha == m_contagem - 1 && coluna >= m_celulasNaLinha)
        return {};
    const Linha &l = m_linhas.em(size_t(linha));
    // A cell starts where the one before it ends: with the ends 2, 2 and 3, column 1 is empty and
    // column 2 is the single byte at 2.
    const quint32 inicio = coluna == 0 ? 0 : fim(linha, coluna - 1);
    return QString::fromUtf8(m_blocos[l.bloco].get() + l.inicio + inicio, qsizetype(fim(linha, coluna) - inicio));
}

QString ConsultaLista::sql() const
{
    return QStringLiteral("select * from ") + tabela + (filtro.isEmpty() ? QString() : QStringLiteral(" where ") + filtro)
           + QStringLiteral(" order by ") + ordem.join(QStringLiteral(", "));
}

std::pair<QString, QVariantList> ConsultaLista::trecho(const Banco::Trecho &trecho, const QString &selecao,
                                                       int limite) const
{
    // The parentheses keep an "or" inside the filter from letting in rows that do not meet the
    // part's own condition.
    QString sql = QStringLiteral("select ") + selecao + QStringLiteral(" from ") + tabela + QStringLiteral(" where ")
                  + (filtro.isEmpty() ? QString() : u'(' + filtro + QStringLiteral(") and ")) + trecho.condicao
                  + QStringLiteral(" order by ") + ordem.join(QStringLiteral(", "));
    // Values go in the order their places have in the text: the filter's, the part's, then the
    // limit. A negative limit leaves the clause out.
    QVariantList todos = valores + trecho.valores;
    if (limite >= 0) {
        sql += QStringLiteral(" limit ?");
        todos << limite;
    }
    return {sql, todos};
}

ModeloLista::~ModeloLista() = default;

void ModeloLista::definirColunas(const QList<Coluna> &colunas)
{
    beginResetModel();
    m_colunas = colunas;
    // The storage is made for a fixed number of columns, so new columns mean dropping the rows
    // held.
    m_linhas = LinhasLista(int(colunas.size()));
    m_porChave.reset();
    m_mostradas = 0;
    endResetModel();
}

void ModeloLista::definirLinhas(LinhasLista &&linhas)
{
    beginResetModel();
    m_linhas = std::move(linhas);
    m_porChave.reset();
    m_mostradas = m_linhas.contagem();
    endResetModel();
}

// No reset is signalled: the rows already shown keep their numbers and texts in the new holder,
// and m_mostradas still counts them. Rows beyond those come into view with mostrarAcrescimo().
void ModeloLista::definirPorChave(std::unique_ptr<LinhasPorChave> linhas)
{
    m_porChave = std::move(linhas);
    m_linhas = LinhasLista(int(m_colunas.size()));
}

// Tells the view of rows that were stored since the last call. Reading appends to the storage
// silently, and the model answers only up to m_mostradas, so the view sees no row before it is
// announced. With 64 shown and 300 held, rows 64 to 299 are inserted.
void ModeloLista::mostrarAcrescimo()
{
    const int contagem = m_porChave ? m_porChave->contagem() : m_linhas.contagem();
    if (contagem == m_mostradas)
        return;
    beginInsertRows({}, m_mostradas, contagem - 1);
    m_mostradas = contagem;
    endInsertRows();
}

QString ModeloLista::texto(int linha, int coluna) const
{
    if (linha < 0 || linha >= m_mostradas)
        return {};
    return m_porChave ? m_porChave->texto(linha, coluna) : m_linhas.texto(linha, coluna);
}

qint64 ModeloLista::chave(int linha) const
{
    if (linha < 0 || linha >= m_mostradas)
        return 0;
    return m_porChave ? m_porChave->chave(linha) : m_linhas.chave(linha);
}

int ModeloLista::rowCount(const QModelIndex &pai) const
{
    // A cell has no children, so any valid parent has no rows.
    return pai.isValid() ? 0 : m_mostradas;
}

int ModeloLista::columnCount(const QModelIndex &pai) const
{
    return pai.isValid() ? 0 : int(m_colunas.size());
}

namespace {
Qt::Alignment alinhar(int alinhamento)
{
    switch (alinhamento) {
    case 1:
        return Qt::AlignRight | Qt::AlignVCenter;
    case 2:
        return Qt::AlignCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}
} // namespace

QVariant ModeloLista::data(const QModelIndex &indice, int papel) const
{
    if (!indice.isValid())
        return {};
    if (papel == Qt::DisplayRole)
        return texto(indice.row(), indice.column());
    // Never rendered as rich text: a stored "<img src=...>" would be loaded.
    if (papel == Qt::ToolTipRole) {
        const QString dica = Textos::dica(texto(indice.row(), indice.column()));
        return dica.isEmpty() ? QVariant() : QVariant(dica);
    }
    // Given as a plain int, which is how the delegate reads it back.
    if (papel == Qt::TextAlignmentRole)
        return int(alinhar(m_colunas[indice.column()].alinhamento));
    return {};
}

QVariant ModeloLista::headerData(int secao, Qt::Orientation orientacao, int papel) const
{
    if (orientacao != Qt::Horizontal || secao < 0 || secao >= m_colunas.size())
        return {};
    if (papel == Qt::DisplayRole)
        return m_colunas[secao].cabecalho;
    if (papel == Qt::TextAlignmentRole)
        return int(alinhar(m_colunas[secao].alinhamento));
    return {};
}

namespace {

// Paints a cell as the style's own item does (panel, one line of text cut with "...", focus frame),
// but draws the text in one call: the default delegate lays every visible cell's text out anew on
// each paint, most of a first screen's time.
class DelegadoLista : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Does not call initStyleOption(), so of the model's roles only text and alignment count here:
    // a font or colour role added to data() would have no effect on the cell.
    void paint(QPainter *pintor, const QStyleOptionViewItem &opcao, const QModelIndex &indice) const override
    {
        QStyleOptionViewItem item = opcao;
        const QWidget *lista = item.widget;
        const QStyle *estilo = lista ? lista->style() : QApplication::style();
        estilo->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, pintor, lista);

        // Picks the colours of a disabled, active or inactive window, so that a selected row looks
        // different when its window is not in front.
        QPalette::ColorGroup grupo = item.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (grupo == QPalette::Normal && !(item.state & QStyle::State_Active))
            grupo = QPalette::Inactive;
        const int margem = estilo->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lista) + 1;
        const QRect area = item.rect.adjusted(margem, 0, -margem, 0);
        const QVariant alinhamento = indice.data(Qt::TextAlignmentRole);
        pintor->save();
        pintor->setPen(item.palette.color(grupo, item.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                     : QPalette::Text));
        // The text is cut to the width inside the margins, not to the whole cell, so the "..." is
        // not clipped.
        pintor->drawText(area, Qt::TextSingleLine | (alinhamento.isValid() ? alinhamento.toInt() : int(item.displayAlignment)),
                         item.fontMetrics.elidedText(indice.data(Qt::DisplayRole).toString(), Qt::ElideRight, area.width()));
        pintor->restore();

        if (item.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect foco;
            // Copies only the part the two option types have in common: state, rectangle, palette
            // and the like.
            foco.QStyleOption::operator=(item);
            foco.rect = item.rect;
            foco.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            foco.backgroundColor = item.palette.color(grupo, item.state & QStyle::State_Selected ? QPalette::Highlight
                                                                                                : QPalette::Window);
            estilo->drawPrimitive(QStyle::PE_FrameFocusRect, &foco, pintor, lista);
        }
    }
};

} // namespace

ListaTabela::ListaTabela(QWidget *pai) : QTableView(pai)
{
    setItemDelegate(new DelegadoLista(this));
    setModel(&m_modelo);
    // Rows are all of one height, placed by arithmetic: the vertical header, which would keep a size
    // for each of millions of rows, follows an empty model and stays hidden.
    verticalHeader()->setModel(&m_semLinhas);
    verticalHeader()->hide();
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The vertical header follows an empty model and learns nothing of new rows, so the scroll
    // range is brought up to date from the model's own signals.
    for (const auto sinal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(&m_modelo, sinal, this, &ListaTabela::updateGeometries);
    connect(&m_modelo, &QAbstractItemModel::modelReset, this, &ListaTabela::updateGeometries);
    // Sets m_altura, by which the row arithmetic divides, so it has to come before anything is
    // laid out or painted.
    ajustarAltura();
    setShowGrid(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setHighlightSections(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // Each part starts the timer for the next one, so parts follow each other and input is handled
    // between them.
    m_proximaParte.setSingleShot(true);
    connect(&m_proximaParte, &QTimer::timeout, this, &ListaTabela::lerProximaParte);
}

ListaTabela::~ListaTabela() = default;

void ListaTabela::ajustarAltura()
{
    // As high as a line of the font with the style's margins, as an item view's row is.
    const int margem = style()->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, this) + 1;
    // A font 16 high with a style margin of 2 gives 16 + 2 * 3 = 22.
    m_altura = fontMetrics().height() + 2 * margem;
    updateGeometries();
    viewport()->update();
}

// The scroll bar counts in rows, not pixels, so its value is the number of the first row shown.
int ListaTabela::topo() const
{
    return verticalScrollBar()->value();
}

// Counts the rows that fit whole, 10 for a viewport of 230 and a height of 22. It is at least 1,
// so that paging still moves in a tiny window.
int ListaTabela::linhasNaTela() const
{
    return qMax(1, viewport()->height() / m_altura);
}

void ListaTabela::updateGeometries()
{
    // The table lays out its header and corner; the vertical range it finds in the empty vertical
    // header is replaced, the place kept.
    QScrollBar *barra = verticalScrollBar();
    const int valor = barra->value();
    {
        // The base class sets a range of its own for a moment; with signals on, that would scroll
        // the view to the top.
        const QSignalBlocker bloqueio(barra);
        QTableView::updateGeometries();
        // The last position puts the last row at the bottom: 1000 rows, 10 to a screen, give 0 to
        // 990.
        barra->setRange(0, qMax(0, contagem() - linhasNaTela()));
        barra->setPageStep(linhasNaTela());
        barra->setSingleStep(1);
        barra->setValue(valor);
    }
    // A shorter list or a taller view may have pulled the place back. With the signals blocked no
    // scrolling followed, so the rows now in view are fetched and painted from here.
    if (barra->value() != valor) {
        buscarVisiveis();
        viewport()->update();
    }
}

QModelIndex ListaTabela::indexAt(const QPoint &ponto) const
{
    // Points above the viewport are caught first, because integer division would round -5 / 22 to
    // 0 and hit the top row.
    const int linha = ponto.y() < 0 ? -1 : topo() + ponto.y() / m_altura;
    const int coluna = header()->logicalIndexAt(ponto.x());
    if (linha < 0 || linha >= contagem() || coluna < 0)
        return {};
    return m_modelo.index(linha, coluna);
}

QRect ListaTabela::visualRect(const QModelIndex &indice) const
{
    if (!indice.isValid() || indice.model() != &m_modelo || isColumnHidden(indice.column()))
        return {};
    // Not clipped to the viewport: a row above the top one gets a negative y.
    return {header()->sectionViewportPosition(indice.column()), (indice.row() - topo()) * m_altura,
            header()->sectionSize(indice.column()), m_altura};
}

// Moves the view vertically only; the columns stay where they are. Values outside the range need
// no check here, since the scroll bar bounds them.
void ListaTabela::scrollTo(const QModelIndex &indice, ScrollHint dica)
{
    if (!indice.isValid())
        return;
    const int linha = indice.row();
    const int tela = linhasNaTela();
    switch (dica) {
    case PositionAtTop:
        verticalScrollBar()->setValue(linha);
        break;
    case PositionAtBottom:
        verticalScrollBar()->setValue(linha - tela + 1);
        break;
    case PositionAtCenter:
        verticalScrollBar()->setValue(linha - tela / 2);
        break;
    case EnsureVisible:
        // Moves as little as possible: with row 10 on top and 10 rows to a screen, row 25 makes
        // row 16 the top one.
        if (linha < topo())
            verticalScrollBar()->setValue(linha);
        else if (linha >= topo() + tela)
            verticalScrollBar()->setValue(linha - tela + 1);
        break;
    }
}

int ListaTabela::verticalOffset() const
{
    return topo() * m_altura;
}

bool ListaTabela::isIndexHidden(const QModelIndex &indice) const
{
    return isColumnHidden(indice.column());
}

int ListaTabela::sizeHintForRow(int) const
{
    return m_altura;
}

QModelIndex ListaTabela::moveCursor(CursorAction acao, Qt::KeyboardModifiers)
{
    // Without a current row the count starts from -1, so that Down chooses row 0.
    const int atual = currentIndex().isValid() ? currentIndex().row() : -1;
    int linha = atual;
    switch (acao) {
    case MoveUp:
    case MovePrevious:
        linha = atual - 1;
        break;
    case MoveDown:
    case MoveNext:
        linha = atual + 1;
        break;
    case MovePageUp:
        linha = atual - linhasNaTela();
        break;
    case MovePageDown:
        linha = atual + linhasNaTela();
        break;
    case MoveHome:
        linha = 0;
        break;
    case MoveEnd:
        linha = contagem() - 1;
        break;
    case MoveLeft:
    case MoveRight:
        // Whole rows are chosen: the arrows sideways move the view instead.
        horizontalScrollBar()->triggerAction(acao == MoveLeft ? QAbstractSlider::SliderSingleStepSub
                                                              : QAbstractSlider::SliderSingleStepAdd);
        return currentIndex();
    }
    if (contagem() == 0)
        return {};
    // Steps past either end stop at the first or last row: Page Down from 995 in a list of 1000
    // gives 999.
    return m_modelo.index(qBound(0, linha, contagem() - 1), 0);
}

void ListaTabela::setSelection(const QRect &area, QItemSelectionModel::SelectionFlags comando)
{
    if (contagem() == 0 || !selectionModel())
        return;
    const QRect normal = area.normalized();
    // The area is in viewport pixels. What lies above it counts as the top visible row, what lies
    // below the last row as the last one.
    const int de = qBound(0, topo() + qMax(0, normal.top()) / m_altura, contagem() - 1);
    const int ate = qBound(0, topo() + qMax(0, normal.bottom()) / m_altura, contagem() - 1);
    selectionModel()->select(QItemSelection(m_modelo.index(de, 0), m_modelo.index(ate, colunas() - 1)), comando);
}

QRegion ListaTabela::visualRegionForSelection(const QItemSelection &selecao) const
{
    QRegion regiao;
    for (const QItemSelectionRange &trecho : selecao) {
        // Cuts the selection down to the rows on screen, plus one that may show in part at the
        // bottom, so a long range costs no more than a short one.
        const int de = qMax(trecho.top(), topo());
        const int ate = qMin(trecho.bottom(), topo() + linhasNaTela());
        if (de <= ate)
            regiao += QRect(0, (de - topo()) * m_altura, viewport()->width(), (ate - de + 1) * m_altura);
    }
    return regiao;
}

void ListaTabela::changeEvent(QEvent *evento)
{
    QTableView::changeEvent(evento);
    if (evento->type() == QEvent::FontChange || evento->type() == QEvent::StyleChange)
        ajustarAltura();
}

void ListaTabela::definirColunas(const QList<Coluna> &colunas)
{
    m_modelo.definirColunas(colunas);
    aplicarLarguras();
}

void ListaTabela::aplicarLarguras()
{
    const QList<Coluna> &colunas = m_modelo.colunas();
    for (int i = 0; i < colunas.size(); ++i) {
        // A width of 0 marks a column that is kept in the data but not shown.
        setColumnHidden(i, colunas[i].largura == 0);
        // The given width, widened where a larger desktop font would cut the header's text.
        if (colunas[i].largura > 0)
            header()->resizeSection(i, std::max(colunas[i].largura, header()->sectionSizeHint(i)));
    }
}

void ListaTabela::limpar()
{
    definirLinhas(LinhasLista(colunas()));
}

void ListaTabela::definirLinhas(LinhasLista &&linhas)
{
    // The old load is stopped first, or its next part would be added to the new rows.
    cancelarCarga();
    m_modelo.definirLinhas(std::move(linhas));
    if (contagem() > 0)
        selecionar(0);
}

namespace {

// A part read through the event loop takes about this long, which is what a keystroke typed meanwhile
// waits at most; once the view's layout of all rows, which follows each part, takes a fair share of
// that, the parts grow with it.
constexpr qint64 PrazoParteNs = 25'000'000;
constexpr int VezesDoLayout = 4;
constexpr int EsperaPinturaMs = 100;
// About 10 MB of contacts; a multiple of the blocks a longer list is read in again.
int limiteDaLista = 128 * LinhasPorChave::Bloco;

} // namespace

int ListaTabela::limiteInteira()
{
    return limiteDaLista;
}

// Rounds down to whole blocks, with at least two: 1000 rows become 3 * 256 = 768, and 100 become
// 512. A list then passes to keys exactly where a block starts.
void ListaTabela::definirLimiteInteira(int linhas)
{
    // Never less than a screen or two of rows, which the first part reads at once.
    limiteDaLista = qMax(2, linhas / LinhasPorChave::Bloco) * LinhasPorChave::Bloco;
}

void ListaTabela::carregar(std::unique_ptr<Leitura> consulta, LerLinha lerLinha)
{
    // The list is emptied before the query is tried, so a failed load leaves it empty;
    // recarregar() leaves the old rows in place instead.
    limpar();
    iniciarCarga(std::move(consulta), std::move(lerLinha));
}

void ListaTabela::carregar(const ConsultaLista &consulta, Leitor leitor, bool *preparada)
{
    limpar();
    iniciarCarga(consulta, std::move(leitor), preparada);
}

bool ListaTabela::iniciarCarga(const ConsultaLista &consulta, Leitor leitor, bool *preparada)
{
    auto leitura = std::make_unique<Leitura>(Conexao(), consulta.sql(), consulta.valores);
    // Tells the caller whether the query itself was accepted, apart from a failure later on while
    // its rows are read.
    if (preparada)
        *preparada = leitura->valida();
    LerLinha lerLinha = leitor(*leitura);
    EmPartes emPartes{consulta, std::move(leitor), {}};
    // The order names may carry SQL quotes, which the result's column names do not have, so they
    // are taken off before the lookup.
    for (const QString &coluna : consulta.ordem)
        emPartes.colunasOrdem.push_back(leitura->coluna(QString(coluna).remove(u'"')));
    return iniciarCarga(std::move(leitura), std::move(lerLinha), std::move(emPartes));
}

// Returns false when the query cannot be read, with the rows shown left as they were. The new rows
// reach the model only after the first part was read, so the old list stays visible until then.
bool ListaTabela::iniciarCarga(std::unique_ptr<Leitura> consulta, LerLinha lerLinha, std::optional<EmPartes> emPartes)
{
    if (!consulta || !consulta->valida())
        return false;
    cancelarCarga();
    m_consulta = std::move(consulta);
    m_lerLinha = std::move(lerLinha);
    m_emPartes = std::move(emPartes);
    m_consulta->aoFechar([this] { soltar(); });
    m_prazoParteNs = PrazoParteNs;

    // The first screen (over-counted by a row height of one text line) before anything is shown.
    const int tela = qMax(viewport()->height(), height()) / m_altura + 1;
    LinhasLista linhas(colunas());
    const Parte parte = lerParte(linhas, qMax(tela, 64), -1);
    // Another load began while this one was reading; the members are now that load's, so nothing
    // more is touched.
    if (parte == Parte::Trocada)
        return true;
    if (m_consulta->falhou()) {
        cancelarCarga();
        return false;
    }
    m_modelo.definirLinhas(std::move(linhas));
    if (contagem() > 0)
        selecionar(0);
    if (parte == Parte::Fim) {
        terminarCarga();
    } else if (isVisible()) {
        // The first screen is painted before the rest is read; should no paint come (a minimized
        // window), the rest is read all the same.
        m_aguardaPintura = true;
        m_proximaParte.start(EsperaPinturaMs);
    } else {
        m_proximaParte.start(0);
    }
    return true;
}

bool ListaTabela::recarregar(std::unique_ptr<Leitura> consulta, LerLinha lerLinha)
{
    return recarregarComo([&] { return iniciarCarga(std::move(consulta), std::move(lerLinha)); });
}

bool ListaTabela::recarregar(const ConsultaLista &consulta, Leitor leitor, bool *preparada)
{
    return recarregarComo([&] { return iniciarCarga(consulta, std::move(leitor), preparada); });
}

// Reloads and puts the selection and the top row back by key, since rows may have come, gone or
// moved. The old row numbers serve where a key is not found.
bool ListaTabela::recarregarComo(const std::function<bool()> &iniciar)
{
    const int atual = currentIndex().isValid() ? currentIndex().row() : -1;
    const int primeira = indexAt(QPoint(0, 0)).row();
    const std::optional<qint64> escolhida = atual >= 0 ? std::optional(chave(atual)) : std::nullopt;
    const std::optional<qint64> topo = primeira >= 0 ? std::optional(chave(primeira)) : std::nullopt;
    const int vertical = verticalScrollBar()->value();
    const int horizontal = horizontalScrollBar()->value();
    if (!iniciar())
        return false;

    // Set after the load began, because a short list ends within iniciar() and terminarCarga()
    // clears what is sought. The rows that first part read are therefore looked through here.
    m_procuraEscolhida = escolhida;
    m_procuraTopo = topo;
    m_achadaEscolhida = m_achadoTopo = -1;
    for (int i = 0; i < contagem(); ++i)
        notar(chave(i), i);
    // Rows the first screen lacks are read now, so that the place is found; in a list too long to
    // hold, the count by keys finds it later.
    if (((escolhida && m_achadaEscolhida < 0) || (topo && m_achadoTopo < 0)) && m_consulta && m_lerLinha) {
        m_proximaParte.stop();
        if (lerParte(m_modelo.acrescimo(), -1, -1) == Parte::Fim) {
            // Clears the keys sought but not the rows found, which are still used below.
            terminarCarga();
        } else {
            m_modelo.mostrarAcrescimo();
            m_proximaParte.start(0);
        }
    }
    if (m_achadaEscolhida >= 0)
        selecionar(m_achadaEscolhida);
    else if (atual >= 0)
        selecionar(qMin(atual, contagem() - 1));
    // Pending layout is done first, so that the scroll bar has its new range. The top row is set
    // after the selection, which may itself scroll the view.
    executeDelayedItemsLayout();
    if (m_achadoTopo >= 0)
        scrollTo(m_modelo.index(m_achadoTopo, 0), QAbstractItemView::PositionAtTop);
    else
        verticalScrollBar()->setValue(vertical);
    horizontalScrollBar()->setValue(horizontal);
    // A search goes on only while keys are still being counted and its row was not found;
    // otherwise it ends here.
    if (!m_emPartes || !carregando() || (!escolhida || m_achadaEscolhida >= 0))
        m_procuraEscolhida.reset();
    if (!m_emPartes || !carregando() || (!topo || m_achadoTopo >= 0))
        m_procuraTopo.reset();
    // The place as this reload leaves it, by which irAoProcurado() later tells whether the person
    // has moved.
    m_postaEscolhida = currentIndex().row();
    m_postoTopo = verticalScrollBar()->value();
    return true;
}

// Notes the row number of a key sought, at its first match; later rows with the same key change
// nothing.
void ListaTabela::notar(qint64 chave, int linha)
{
    if (m_procuraEscolhida && m_achadaEscolhida < 0 && chave == *m_procuraEscolhida)
        m_achadaEscolhida = linha;
    if (m_procuraTopo && m_achadoTopo < 0 && chave == *m_procuraTopo)
        m_achadoTopo = linha;
}

void ListaTabela::concluir()
{
    // A list that let go of its read has to start it again before it can be read to the end.
    if (m_soltada)
        retomar();
    if (!carregando())
        return;
    m_proximaParte.stop();
    if (lerMais(-1) == Parte::Fim)
        terminarCarga();
}

ListaTabela::Parte ListaTabela::lerMais(qint64 prazoNs)
{
    // When the limit is met in the middle of a part, the same call goes on with the keys, with its
    // time counted afresh.
    if (!m_lerLinha)
        return lerChaves(prazoNs);
    const Parte parte = lerParte(m_modelo.acrescimo(), -1, prazoNs);
    return parte == Parte::PorChave ? lerChaves(prazoNs) : parte;
}

// Reads whole rows into `linhas` until `maximo` rows, the time limit or the end; a negative value
// lifts either limit. Resta means that there may be more.
ListaTabela::Parte ListaTabela::lerParte(LinhasLista &linhas, int maximo, qint64 prazoNs)
{
    QElapsedTimer relogio;
    relogio.start();
    // Kept for comparison only: the read it points to may be gone after proxima().
    const Leitura *lida = m_consulta.get();
    for (int lidas = 0; maximo < 0 || lidas < maximo; ++lidas) {
        // The clock is looked at once in 64 rows, so even a part whose time is up at once moves on
        // by 63.
        if ((lidas & 63) == 63 && prazoNs >= 0 && relogio.nsecsElapsed() >= prazoNs)
            return Parte::Resta;
        if (!m_consulta->proxima())
            // A failed read's message runs the event loop, where another load may have begun.
            return m_consulta.get() == lida ? Parte::Fim : Parte::Trocada;
        // Checked after a further row was found, so a list of exactly the limit's length stays
        // whole. A load without m_emPartes has no such limit.
        if (m_emPartes && linhas.contagem() == limiteDaLista) {
            passarAChaves(linhas);
            return Parte::PorChave;
        }
        const int linha = linhas.contagem();
        // The first key of each block is gathered from the start, in case the list later turns out
        // too long to hold.
        if (m_emPartes && linha % LinhasPorChave::Bloco == 0) {
            QVariantList chave;
            for (const int coluna : m_emPartes->colunasOrdem)
                chave << m_consulta->valor(coluna);
            m_primeiras.push_back(chave);
        }
        // The reader has to append exactly one row, since its number was taken beforehand and
        // notar() looks up its key by it.
        m_lerLinha(*m_consulta, linhas);
        notar(linhas.chave(linha), linha);
    }
    return Parte::Resta;
}

void ListaTabela::passarAChaves(LinhasLista &linhas)
{
    // The rows read so far stay as the first blocks; the current row is the first one counted by key.
    auto porChave = std::make_unique<LinhasPorChave>(m_emPartes->consulta, m_emPartes->leitor, colunas());
    porChave->guardar(std::move(linhas), std::exchange(m_primeiras, {}));
    QVariantList chave;
    for (const int coluna : m_emPartes->colunasOrdem)
        chave << m_consulta->valor(coluna);
    porChave->contar(chave);
    // The last order column is taken as the row's key, as in lerChaves(); it has to match what
    // chave() gives for a reload to find its place.
    notar(chave.constLast().toLongLong(), porChave->contagem() - 1);
    m_modelo.definirPorChave(std::move(porChave));
    // From here on the null reader tells lerMais() and soltar() that keys are being counted.
    m_lerLinha = nullptr;
    // Goes on after the current row, which was counted above; bloco() passes true instead, because
    // it needs the row of the key itself.
    m_trechos = Banco::aPartirDe(m_emPartes->consulta.ordem, chave, false);
    proximoTrecho();
}

bool ListaTabela::proximoTrecho()
{
    if (m_trechos.isEmpty())
        return false;
    // Only the order columns are selected, in their order, so lerChaves() can take column numbers
    // straight from the order list.
    const auto [sql, valores] = m_emPartes->consulta.trecho(m_trechos.takeFirst(), m_emPartes->consulta.ordem.join(QStringLiteral(", ")), -1);
    m_consulta = std::make_unique<Leitura>(Conexao(), sql, valores);
    m_consulta->aoFechar([this] { soltar(); });
    return true;
}

void ListaTabela::soltar()
{
    // Before a write or a change of connection: the rows a list holds whole are read to their end; a
    // list counted by keys lets go of its read, so that a save never waits for millions of keys, and
    // is read again when the event loop comes back, in its place, since the save may move rows.
    m_proximaParte.stop();
    if (m_lerLinha) {
        const Parte parte = lerParte(m_modelo.acrescimo(), -1, -1);
        if (parte == Parte::Fim)
            terminarCarga();
        // Only a list that passed its limit in this very read goes on to let go of it.
        if (parte != Parte::PorChave)
            return;
    }
    if (!m_consulta)
        return;
    m_consulta.reset();
    m_soltada = true;
    m_proximaParte.start(0);
}

void ListaTabela::retomar()
{
    m_soltada = false;
    // A copy, because the reload clears m_emPartes while it still uses the query and the reader.
    const EmPartes emPartes = *m_emPartes;
    // Part of a list would pass for the whole of it: one that cannot be read again shows nothing.
    if (!recarregar(emPartes.consulta, emPartes.leitor))
        definirLinhas(LinhasLista(colunas()));
}

// Counts rows by running through their order keys, one query after another, and keeps a key only
// where a block starts.
ListaTabela::Parte ListaTabela::lerChaves(qint64 prazoNs)
{
    QElapsedTimer relogio;
    relogio.start();
    LinhasPorChave *porChave = m_modelo.porChave();
    const int ultima = int(m_emPartes->consulta.ordem.size()) - 1;
    for (int lidas = 0;; ++lidas) {
        if ((lidas & 1023) == 1023 && prazoNs >= 0 && relogio.nsecsElapsed() >= prazoNs)
            return Parte::Resta;
        // Taken anew at each turn, since proximoTrecho() replaces the read on purpose and that
        // must not pass for another load.
        const Leitura *lida = m_consulta.get();
        if (!m_consulta->proxima()) {
            if (m_consulta.get() != lida)
                return Parte::Trocada;
            // A failure also ends the count. The next query is not opened then, so terminarCarga()
            // still finds the failed read and can tell the two ends apart.
            if (m_consulta->falhou() || !m_consulta->valida() || !proximoTrecho())
                return Parte::Fim;
            continue;
        }
        QVariantList chave;
        if (porChave->comecaBloco())
            for (int c = 0; c <= ultima; ++c)
                chave << m_consulta->valor(c);
        porChave->contar(chave);
        notar(m_consulta->inteiro(ultima), porChave->contagem() - 1);
    }
}

void ListaTabela::lerProximaParte()
{
    m_aguardaPintura = false;
    if (m_soltada) {
        retomar();
        return;
    }
    if (!m_consulta)
        return;
    const Parte parte = lerMais(m_prazoParteNs);
    // After Trocada the timer and the read belong to the other load, so this one just leaves.
    if (parte != Parte::Resta) {
        if (parte == Parte::Fim)
            terminarCarga();
        return;
    }
    m_modelo.mostrarAcrescimo();
    // Lay the rows out now, and let the next part take several times as long as that took.
    QElapsedTimer relogio;
    relogio.start();
    executeDelayedItemsLayout();
    // A layout of 10 ms gives the next part 40 ms; one of 2 ms leaves it at the least, 25 ms.
    m_prazoParteNs = qMax(PrazoParteNs, VezesDoLayout * relogio.nsecsElapsed());
    m_proximaParte.start(0);
    irAoProcurado();
}

void ListaTabela::irAoProcurado()
{
    // The place a reload looked for, once the count by keys reaches it, unless the person moved.
    if (m_procuraEscolhida && m_achadaEscolhida >= 0 && m_achadaEscolhida < contagem()) {
        // If the current row is no longer the one the reload left, the person has chosen another,
        // and the search is dropped without moving the selection.
        if (currentIndex().row() == m_postaEscolhida)
            selecionar(m_achadaEscolhida);
        m_procuraEscolhida.reset();
    }
    if (m_procuraTopo && m_achadoTopo >= 0 && m_achadoTopo < contagem()) {
        if (verticalScrollBar()->value() == m_postoTopo)
            scrollTo(m_modelo.index(m_achadoTopo, 0), QAbstractItemView::PositionAtTop);
        m_procuraTopo.reset();
    }
}

void ListaTabela::terminarCarga()
{
    // Part of a list would pass for the whole of it: a read that failed (and said so) shows nothing.
    const bool falhou = m_consulta && (m_consulta->falhou() || !m_consulta->valida());
    // Both answers are taken before cancelarCarga(), which drops the read and m_emPartes.
    const bool emPartes = m_emPartes.has_value();
    cancelarCarga();
    if (falhou) {
        m_modelo.definirLinhas(LinhasLista(colunas()));
    } else {
        m_modelo.mostrarAcrescimo();
        // A row found in the last part has only now been announced, so the place is restored after
        // the layout.
        if (emPartes) {
            executeDelayedItemsLayout();
            irAoProcurado();
        }
    }
    m_procuraEscolhida.reset();
    m_procuraTopo.reset();
}

void ListaTabela::paintEvent(QPaintEvent *evento)
{
    QPainter pintor(viewport());
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    const bool ativa = isActiveWindow();
    // Goes one row past those that fit whole: a viewport of 230 with rows of 22 shows ten and part
    // of an eleventh.
    const int ate = qMin(contagem() - 1, topo() + viewport()->height() / m_altura);
    const QRect area = evento->rect();
    for (int linha = topo(); linha <= ate; ++linha) {
        const int y = (linha - topo()) * m_altura;
        if (y > area.bottom() || y + m_altura <= area.top())
            continue;
        for (int visual = 0; visual < header()->count(); ++visual) {
            const int coluna = header()->logicalIndex(visual);
            if (header()->isSectionHidden(coluna))
                continue;
            const QModelIndex indice = m_modelo.index(linha, coluna);
            // Each cell starts from a fresh copy, so that one cell's selected state does not carry
            // over to the next.
            QStyleOptionViewItem opcao = base;
            opcao.rect = visualRect(indice);
            if (!opcao.rect.intersects(area))
                continue;
            opcao.state |= QStyle::State_Enabled;
            if (ativa)
                opcao.state |= QStyle::State_Active;
            if (selectionModel() && selectionModel()->isSelected(indice))
                opcao.state |= QStyle::State_Selected;
            // The shade follows the row's number, not its place on screen, so it stays with the
            // row while scrolling.
            opcao.features.setFlag(QStyleOptionViewItem::Alternate, alternatingRowColors() && (linha & 1));
            style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &opcao, &pintor, this);
            itemDelegateForIndex(indice)->paint(&pintor, opcao, indice);
        }
    }
    // One focus frame around the whole of the current row.
    if (hasFocus() && currentIndex().isValid() && currentIndex().row() >= topo() && currentIndex().row() <= ate) {
        QStyleOptionFocusRect foco;
        foco.initFrom(this);
        // Starts left of the viewport when the view is scrolled sideways, so the frame spans all
        // columns and not just the visible part.
        foco.rect = QRect(-horizontalOffset(), (currentIndex().row() - topo()) * m_altura, header()->length(), m_altura);
        foco.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        foco.backgroundColor = palette().color(QPalette::Highlight);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &foco, &pintor, this);
    }
    // The first screen is now painted, so the rest is read without waiting out EsperaPinturaMs.
    if (m_aguardaPintura) {
        m_aguardaPintura = false;
        m_proximaParte.start(0);
    }
}

void ListaTabela::buscarVisiveis()
{
    // The rows about to be painted are read before the paint, never in the middle of it.
    const LinhasPorChave *porChave = m_modelo.porChave();
    if (!porChave)
        return;
    if (contagem() == 0)
        return;
    const int ultima = qMin(contagem() - 1, topo() + linhasNaTela());
    for (int linha = topo(); linha <= ultima; linha += LinhasPorChave::Bloco)
        porChave->buscar(linha);
    // The steps may jump over the block of the last row: from 250 to 260 the loop fetches only row
    // 250's block, and row 260 lies in the next one.
    porChave->buscar(ultima);
}

void ListaTabela::scrollContentsBy(int dx, int dy)
{
    // Done before the base class moves anything, so that the rows are there when the paint comes.
    buscarVisiveis();
    // The rows are placed from the scroll bar itself: only the header moves sideways.
    QTableView::scrollContentsBy(dx, 0);
    if (dy)
        viewport()->update();
}

void ListaTabela::resizeEvent(QResizeEvent *evento)
{
    QTableView::resizeEvent(evento);
    // A taller window shows rows that may not have been read yet.
    buscarVisiveis();
}

// Drops all that belongs to reading but leaves the model's rows and the place sought, so callers
// decide what the list shows next.
void ListaTabela::cancelarCarga()
{
    m_aguardaPintura = false;
    m_proximaParte.stop();
    m_consulta.reset();
    m_lerLinha = nullptr;
    m_emPartes.reset();
    m_primeiras.clear();
    m_soltada = false;
    m_trechos.clear();
}

int ListaTabela::selecionada() const
{
    if (contagem() == 0)
        return -1;
    const QModelIndex atual = currentIndex();
    // Without a current row, the first one counts as chosen; -1 is given only for an empty list.
    return atual.isValid() ? atual.row() : 0;
}

void ListaTabela::selecionar(int linha)
{
    if (linha < 0 || linha >= contagem())
        return;
    setCurrentIndex(m_modelo.index(linha, 0));
}

void ListaTabela::mousePressEvent(QMouseEvent *evento)
{
    // The base class goes first, so the row under the pointer is current by the time the menu
    // opens.
    QTableView::mousePressEvent(evento);
    if (m_menu && evento->button() == Qt::RightButton)
        m_menu->popup(evento->globalPosition().toPoint());
}

void ListaTabela::contextMenuEvent(QContextMenuEvent *evento)
{
    // The right button has its menu from mousePressEvent(); answering the mouse here too would
    // open it twice.
    if (!m_menu || evento->reason() != QContextMenuEvent::Keyboard)
        return;
    const int linha = selecionada();
    const QRect celula = linha < 0 ? QRect() : visualRect(m_modelo.index(linha, 0));
    // Opens in the middle of the row's first cell, or at the viewport's corner when there is no
    // row or that column is hidden.
    m_menu->popup(viewport()->mapToGlobal(celula.isValid() ? celula.center() : QPoint(0, 0)));
}

void ListaTabela::keyPressEvent(QKeyEvent *evento)
{
    // Enter on a row does what a double click does.
    if ((evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter) && contagem() > 0) {
        emit duploClique();
        return;
    }
    QTableView::keyPressEvent(evento);
}

void ListaTabela::mouseDoubleClickEvent(QMouseEvent *evento)
{
    QTableView::mouseDoubleClickEvent(evento);
    // A double click on the empty space below the rows or beside the columns does nothing more.
    if (evento->button() == Qt::LeftButton && indexAt(evento->position().toPoint()).isValid())
        emit duploClique();
}

#include "listatabela.h"

#include "banco.h"
#include "textos.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

void LinhasLista::novaLinha(qint64 chave)
{
    if (!m_chaves.empty())
        completarLinha();
    m_chaves.push_back(chave);
    m_celulasNaLinha = 0;
}

void LinhasLista::celula(QUtf8StringView texto)
{
    if (m_celulasNaLinha >= m_colunas)
        return;
    m_inicios.push_back(quint32(m_textos.size()));
    m_textos.insert(m_textos.end(), texto.data(), texto.data() + texto.size());
    ++m_celulasNaLinha;
}

void LinhasLista::celula(QStringView texto)
{
    celula(QUtf8StringView(texto.toUtf8()));
}

void LinhasLista::adicionar(const QStringList &celulas, qint64 chave)
{
    novaLinha(chave);
    for (const QString &c : celulas)
        celula(c);
}

void LinhasLista::completarLinha()
{
    while (m_celulasNaLinha < m_colunas) {
        m_inicios.push_back(quint32(m_textos.size()));
        ++m_celulasNaLinha;
    }
}

QString LinhasLista::texto(int linha, int coluna) const
{
    if (linha < 0 || linha >= contagem() || coluna < 0 || coluna >= m_colunas)
        return {};
    const size_t indice = size_t(linha) * size_t(m_colunas) + size_t(coluna);
    if (indice >= m_inicios.size())
        return {};
    const size_t inicio = m_inicios[indice];
    const size_t fim = indice + 1 < m_inicios.size() ? m_inicios[indice + 1] : m_textos.size();
    return QString::fromUtf8(m_textos.data() + inicio, qsizetype(fim - inicio));
}

void ModeloLista::definirColunas(const QList<Coluna> &colunas)
{
    beginResetModel();
    m_colunas = colunas;
    m_linhas = LinhasLista(int(colunas.size()));
    endResetModel();
}

void ModeloLista::definirLinhas(LinhasLista &&linhas)
{
    beginResetModel();
    m_linhas = std::move(linhas);
    m_mostradas = m_linhas.contagem();
    endResetModel();
}

void ModeloLista::mostrarAcrescimo()
{
    if (m_linhas.contagem() == m_mostradas)
        return;
    beginInsertRows({}, m_mostradas, m_linhas.contagem() - 1);
    m_mostradas = m_linhas.contagem();
    endInsertRows();
}

int ModeloLista::rowCount(const QModelIndex &pai) const
{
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
        return m_linhas.texto(indice.row(), indice.column());
    // Never rendered as rich text: a stored "<img src=...>" would be loaded.
    if (papel == Qt::ToolTipRole) {
        const QString dica = Textos::dica(m_linhas.texto(indice.row(), indice.column()));
        return dica.isEmpty() ? QVariant() : QVariant(dica);
    }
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

ListaTabela::ListaTabela(QWidget *pai) : QTreeView(pai)
{
    setModel(&m_modelo);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);

    m_proximaParte.setSingleShot(true);
    m_proximaParte.setInterval(0);
    connect(&m_proximaParte, &QTimer::timeout, this, &ListaTabela::lerProximaParte);
}

ListaTabela::~ListaTabela() = default;

void ListaTabela::definirColunas(const QList<Coluna> &colunas)
{
    m_modelo.definirColunas(colunas);
    aplicarLarguras();
}

void ListaTabela::aplicarLarguras()
{
    const QList<Coluna> &colunas = m_modelo.colunas();
    for (int i = 0; i < colunas.size(); ++i) {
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
    cancelarCarga();
    m_modelo.definirLinhas(std::move(linhas));
    if (contagem() > 0)
        selecionar(0);
}

namespace {

// A part read through the event loop takes at least this long, so a keystroke waits no longer than
// that; the parts grow with the view's layout of all rows, which follows each of them.
constexpr qint64 PrazoParteNs = 25'000'000;
constexpr int VezesDoLayout = 4;

} // namespace

void ListaTabela::carregar(std::unique_ptr<Leitura> consulta, LerLinha lerLinha)
{
    limpar();
    if (!consulta || !consulta->valida())
        return;
    m_consulta = std::move(consulta);
    m_lerLinha = std::move(lerLinha);
    m_consulta->aoFechar([this] { concluir(); });
    m_prazoParteNs = PrazoParteNs;

    // The first screen (over-counted by a row height of one text line) before anything is shown.
    const int tela = qMax(viewport()->height(), height()) / qMax(1, fontMetrics().height()) + 1;
    LinhasLista linhas(colunas());
    const Parte parte = lerParte(linhas, qMax(tela, 64), -1);
    if (parte == Parte::Trocada)
        return;
    m_modelo.definirLinhas(std::move(linhas));
    if (contagem() > 0)
        selecionar(0);
    if (parte == Parte::Resta)
        m_proximaParte.start();
    else
        terminarCarga();
}

void ListaTabela::concluir()
{
    if (!m_consulta)
        return;
    m_proximaParte.stop();
    if (lerParte(m_modelo.acrescimo(), -1, -1) == Parte::Fim)
        terminarCarga();
}

ListaTabela::Parte ListaTabela::lerParte(LinhasLista &linhas, int maximo, qint64 prazoNs)
{
    QElapsedTimer relogio;
    relogio.start();
    const Leitura *lida = m_consulta.get();
    for (int lidas = 0; maximo < 0 || lidas < maximo; ++lidas) {
        if ((lidas & 63) == 63 && prazoNs >= 0 && relogio.nsecsElapsed() >= prazoNs)
            return Parte::Resta;
        if (!m_consulta->proxima())
            // A failed read's message runs the event loop, where another load may have begun.
            return m_consulta.get() == lida ? Parte::Fim : Parte::Trocada;
        m_lerLinha(*m_consulta, linhas);
    }
    return Parte::Resta;
}

void ListaTabela::lerProximaParte()
{
    if (!m_consulta)
        return;
    const Parte parte = lerParte(m_modelo.acrescimo(), -1, m_prazoParteNs);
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
    m_prazoParteNs = qMax(PrazoParteNs, VezesDoLayout * relogio.nsecsElapsed());
    m_proximaParte.start();
}

void ListaTabela::terminarCarga()
{
    // Part of a list would pass for the whole of it: a read that failed (and said so) shows nothing.
    const bool falhou = m_consulta && m_consulta->falhou();
    cancelarCarga();
    if (falhou)
        m_modelo.definirLinhas(LinhasLista(colunas()));
    else
        m_modelo.mostrarAcrescimo();
}

void ListaTabela::cancelarCarga()
{
    m_proximaParte.stop();
    m_consulta.reset();
    m_lerLinha = nullptr;
}

int ListaTabela::selecionada() const
{
    if (contagem() == 0)
        return -1;
    const QModelIndex atual = currentIndex();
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
    QTreeView::mousePressEvent(evento);
    if (m_menu && evento->button() == Qt::RightButton)
        m_menu->popup(evento->globalPosition().toPoint());
}

void ListaTabela::contextMenuEvent(QContextMenuEvent *evento)
{
    if (!m_menu || evento->reason() != QContextMenuEvent::Keyboard)
        return;
    const int linha = selecionada();
    const QRect celula = linha < 0 ? QRect() : visualRect(m_modelo.index(linha, 0));
    m_menu->popup(viewport()->mapToGlobal(celula.isValid() ? celula.center() : QPoint(0, 0)));
}

void ListaTabela::keyPressEvent(QKeyEvent *evento)
{
    // Enter on a row does what a double click does.
    if ((evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter) && contagem() > 0) {
        emit duploClique();
        return;
    }
    QTreeView::keyPressEvent(evento);
}

void ListaTabela::mouseDoubleClickEvent(QMouseEvent *evento)
{
    QTreeView::mouseDoubleClickEvent(evento);
    if (evento->button() == Qt::LeftButton && indexAt(evento->position().toPoint()).isValid())
        emit duploClique();
}

#include "listatabela.h"

#include "textos.h"

#include <QContextMenuEvent>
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
    endResetModel();
}

int ModeloLista::rowCount(const QModelIndex &pai) const
{
    return pai.isValid() ? 0 : m_linhas.contagem();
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
        setColumnHidden(i, colunas[i].largura == 0);
        // The given width, widened where a larger desktop font would cut the header's text.
        if (colunas[i].largura > 0)
            header()->resizeSection(i, std::max(colunas[i].largura, header()->sectionSizeHint(i)));
    }
}

void ListaTabela::limpar()
{
    m_modelo.definirLinhas(LinhasLista(colunas()));
}

void ListaTabela::definirLinhas(LinhasLista &&linhas)
{
    m_modelo.definirLinhas(std::move(linhas));
    if (contagem() > 0)
        selecionar(0);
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

#pragma once

#include "banco.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUtf8StringView>
#include <QTableView>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class LinhasPorChave;
class QMenu;

// One column of a list: header text, width in pixels (0 hides it), alignment (0 left, 1 right, 2 centre).
struct Coluna
{
    QString cabecalho;
    int largura = 100;
    int alinhamento = 0;
};

// The rows of a list, every cell text as UTF-8 in blocks of a fixed size: growing never copies what
// is stored nor leaves a doubled buffer behind, so 100 000 contacts stay compact and a reload reuses the
// memory of the one before. A load copies the database's bytes as they are.
class LinhasLista
{
public:
    explicit LinhasLista(int colunas = 0) : m_colunas(colunas), m_fins(size_t(colunas)), m_linhas(1) {}

    int colunas() const { return m_colunas; }
    int contagem() const { return m_contagem; }

    // Starts a row; its cells follow with celula(). A cell never given reads as "".
    void novaLinha(qint64 chave = 0);
    void celula(QUtf8StringView texto);
    void celula(QStringView texto);
    void adicionar(const QStringList &celulas, qint64 chave = 0);

    QString texto(int linha, int coluna) const;
    qint64 chave(int linha) const { return m_linhas.em(size_t(linha)).chave; }

private:
    // Values in pieces of a fixed number of rows, `largura` values a row.
    template <class T>
    class Pedacos
    {
    public:
        explicit Pedacos(size_t largura) : m_largura(largura) {}
        T &em(size_t linha, size_t coluna = 0) { return m_pedacos[linha / Linhas][(linha % Linhas) * m_largura + coluna]; }
        const T &em(size_t linha, size_t coluna = 0) const
        {
            return m_pedacos[linha / Linhas][(linha % Linhas) * m_largura + coluna];
        }
        void caber(size_t linhas)
        {
            while (m_pedacos.size() * Linhas < linhas)
                m_pedacos.push_back(std::make_unique_for_overwrite<T[]>(Linhas * m_largura));
        }

    private:
        static constexpr size_t Linhas = 1024;
        size_t m_largura;
        std::vector<std::unique_ptr<T[]>> m_pedacos;
    };

    struct Linha
    {
        qint64 chave;
        quint32 bloco : 31; // where its text starts
        quint32 longa : 1;  // over 64 KiB: its cells end in m_finsLongos
        quint32 inicio;
    };

    quint32 fim(int linha, int coluna) const;
    void guardarFim(quint32 fim);
    void mudarDeBloco(size_t preciso);
    void completarLinha();

    int m_colunas;
    int m_contagem = 0;
    int m_celulasNaLinha = 0;
    std::vector<std::unique_ptr<char[]>> m_blocos;
    size_t m_tamanhoBloco = 0; // of the last block, the one being filled
    size_t m_usado = 0;        // of the last block
    Pedacos<quint16> m_fins;   // each cell's end, counted from its row's start
    Pedacos<Linha> m_linhas;
    std::unordered_map<int, std::vector<quint32>> m_finsLongos;
};

// Appends the current row of a query to a list's rows.
using LerLinha = std::function<void(const Leitura &consulta, LinhasLista &linhas)>;
// How each row of a query is read into a list.
using Leitor = std::function<LerLinha(const Leitura &consulta)>;

// A list's query, `select * from <tabela> [where <filtro>] order by <ordem>`, in parts, so that any
// stretch of it can be read again from a row's order key.
struct ConsultaLista
{
    QString tabela;
    QString filtro;
    QVariantList valores;
    // One or two columns; the last one unique, never NULL, and the key of the list's rows.
    QStringList ordem;

    QString sql() const;
    // The statement that reads `selecao` of the rows in `trecho`, at most `limite` of them (-1: all).
    std::pair<QString, QVariantList> trecho(const Banco::Trecho &trecho, const QString &selecao, int limite) const;
};

class ModeloLista : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;
    ~ModeloLista() override;

    void definirColunas(const QList<Coluna> &colunas);
    const QList<Coluna> &colunas() const { return m_colunas; }
    void definirLinhas(LinhasLista &&linhas);
    // From now on the rows are those of `linhas`, the ones shown so far among them.
    void definirPorChave(std::unique_ptr<LinhasPorChave> linhas);
    LinhasPorChave *porChave() const { return m_porChave.get(); }
    QString texto(int linha, int coluna) const;
    qint64 chave(int linha) const;
    // Rows appended here stay hidden until mostrarAcrescimo() inserts them into the model.
    LinhasLista &acrescimo() { return m_linhas; }
    void mostrarAcrescimo();

    int rowCount(const QModelIndex &pai = {}) const override;
    int columnCount(const QModelIndex &pai = {}) const override;
    QVariant data(const QModelIndex &indice, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;

private:
    QList<Coluna> m_colunas;
    LinhasLista m_linhas;
    std::shared_ptr<LinhasPorChave> m_porChave; // shared only so that its type may stay incomplete here
    int m_mostradas = 0;
};

// The list of every list window: a table of texts with one selected row.
class ListaTabela : public QTableView
{
    Q_OBJECT

public:
    explicit ListaTabela(QWidget *pai = nullptr);
    ~ListaTabela() override;

    void definirColunas(const QList<Coluna> &colunas);
    int colunas() const { return int(m_modelo.colunas().size()); }
    const Coluna &coluna(int indice) const { return m_modelo.colunas()[indice]; }
    QHeaderView *header() const { return horizontalHeader(); }
    QModelIndex indexAt(const QPoint &ponto) const override;
    QRect visualRect(const QModelIndex &indice) const override;
    void scrollTo(const QModelIndex &indice, ScrollHint dica = EnsureVisible) override;

    // Both drop what a load has left to read.
    void limpar();
    void definirLinhas(LinhasLista &&linhas);

    // Shows the rows of `consulta`, each appended by `lerLinha`, and selects the first: the first
    // screen at once, the rest a part at a time through the event loop, so the window is never blank
    // and stays responsive. limpar(), definirLinhas() and another carregar() drop what is left.
    void carregar(std::unique_ptr<Leitura> consulta, LerLinha lerLinha);
    // Shows the rows of `consulta` as carregar() does, keeping the selected row and the first row in
    // view by their keys where they are still listed. When the first screen cannot be read, the rows
    // shown stay and false comes back.
    bool recarregar(std::unique_ptr<Leitura> consulta, LerLinha lerLinha);
    // The same for a query in parts: a list longer than a few screens holds only the rows around the
    // place read, and counts the rest by their keys alone. `preparada` tells whether the query could
    // be prepared at all.
    void carregar(const ConsultaLista &consulta, Leitor leitor, bool *preparada = nullptr);
    bool recarregar(const ConsultaLista &consulta, Leitor leitor, bool *preparada = nullptr);
    bool carregando() const { return m_consulta != nullptr || m_soltada; }
    // Reads what the load has left now: whatever acts on the whole list waits for it.
    void concluir();

    int contagem() const { return m_modelo.rowCount(); }
    QString texto(int linha, int coluna) const { return m_modelo.texto(linha, coluna); }
    qint64 chave(int linha) const { return m_modelo.chave(linha); }
    // Lists longer than this many rows hold only a part of them (tests shorten it).
    static int limiteInteira();
    static void definirLimiteInteira(int linhas);

    // The row the actions act on: the one the user chose, else the first; -1 when empty.
    int selecionada() const;
    void selecionar(int linha);

    // The pop-up menu, opened at the mouse by the right button and by no other mouse button; the
    // keyboard's menu key opens it at the selected row.
    void definirMenu(QMenu *menu) { m_menu = menu; }

signals:
    void duploClique();

protected:
    void mousePressEvent(QMouseEvent *evento) override;
    void mouseDoubleClickEvent(QMouseEvent *evento) override;
    void contextMenuEvent(QContextMenuEvent *evento) override;
    void keyPressEvent(QKeyEvent *evento) override;
    void paintEvent(QPaintEvent *evento) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction acao, Qt::KeyboardModifiers modificadores) override;
    void setSelection(const QRect &area, QItemSelectionModel::SelectionFlags comando) override;
    QRegion visualRegionForSelection(const QItemSelection &selecao) const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &indice) const override;
    int sizeHintForRow(int linha) const override;
    void resizeEvent(QResizeEvent *evento) override;
    void changeEvent(QEvent *evento) override;

private:
    void aplicarLarguras();
    void cancelarCarga();
    // Starts reading `consulta` in place of the rows shown; false when it cannot be read, leaving them.
    // A load in parts: its query, its reader, and where its order columns are in the query's rows.
    struct EmPartes
    {
        ConsultaLista consulta;
        Leitor leitor;
        std::vector<int> colunasOrdem;
    };
    bool iniciarCarga(std::unique_ptr<Leitura> consulta, LerLinha lerLinha, std::optional<EmPartes> emPartes = {});
    bool iniciarCarga(const ConsultaLista &consulta, Leitor leitor, bool *preparada = nullptr);
    bool recarregarComo(const std::function<bool()> &iniciar);
    enum class Parte { Resta, Fim, Trocada, PorChave };
    // Reads rows until `maximo` of them (-1: no limit) or `prazoNs` (-1: none) have passed: Fim once
    // the query has no row left, Trocada when another load replaced this one meanwhile, PorChave when
    // the list grew too long to hold and its count goes on by keys.
    Parte lerParte(LinhasLista &linhas, int maximo, qint64 prazoNs);
    Parte lerChaves(qint64 prazoNs);
    Parte lerMais(qint64 prazoNs);
    void passarAChaves(LinhasLista &linhas);
    bool proximoTrecho();
    void soltar();
    void retomar();
    void notar(qint64 chave, int linha);
    void irAoProcurado();
    void buscarVisiveis();
    void ajustarAltura();
    int topo() const;
    int linhasNaTela() const;
    void lerProximaParte();
    void terminarCarga();

    ModeloLista m_modelo;
    ModeloLista m_semLinhas;
    int m_altura = 1;
    QMenu *m_menu = nullptr;
    std::unique_ptr<Leitura> m_consulta;
    LerLinha m_lerLinha;
    // The first key of each block read whole, and what is left of the pass over the keys.
    std::optional<EmPartes> m_emPartes;
    std::vector<QVariantList> m_primeiras;
    QList<Banco::Trecho> m_trechos;
    // A count by keys let go before a write, to be read again.
    bool m_soltada = false;
    // The rows recarregar() looks for by key, and where they were found (-1: not yet).
    std::optional<qint64> m_procuraEscolhida, m_procuraTopo;
    int m_achadaEscolhida = -1, m_achadoTopo = -1;
    // The selected row and scroll position the reload left, to tell whether the person moved since.
    int m_postaEscolhida = -1, m_postoTopo = -1;
    QTimer m_proximaParte;
    bool m_aguardaPintura = false;
    qint64 m_prazoParteNs = 0;
};

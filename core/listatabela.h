#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUtf8StringView>
#include <QTreeView>

class QMenu;

#include <vector>

// One column of a list: header text, width in pixels (0 hides it), alignment (0 left, 1 right, 2 centre).
struct Coluna
{
    QString cabecalho;
    int largura = 100;
    int alinhamento = 0;
};

// The rows of a list, every cell text in one UTF-8 pool: 100 000 contacts stay compact, and a load
// copies the database's bytes as they are.
class LinhasLista
{
public:
    explicit LinhasLista(int colunas = 0) : m_colunas(colunas) {}

    int colunas() const { return m_colunas; }
    int contagem() const { return int(m_chaves.size()); }

    // Starts a row; its cells follow with celula(). A cell never given reads as "".
    void novaLinha(qint64 chave = 0);
    void celula(QUtf8StringView texto);
    void celula(QStringView texto);
    void adicionar(const QStringList &celulas, qint64 chave = 0);

    QString texto(int linha, int coluna) const;
    qint64 chave(int linha) const { return m_chaves[size_t(linha)]; }

private:
    void completarLinha();

    int m_colunas;
    int m_celulasNaLinha = 0;
    std::vector<char> m_textos;
    std::vector<quint32> m_inicios; // start of each cell; the next start (or the pool's end) ends it
    std::vector<qint64> m_chaves;
};

class ModeloLista : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    void definirColunas(const QList<Coluna> &colunas);
    const QList<Coluna> &colunas() const { return m_colunas; }
    void definirLinhas(LinhasLista &&linhas);
    const LinhasLista &linhas() const { return m_linhas; }

    int rowCount(const QModelIndex &pai = {}) const override;
    int columnCount(const QModelIndex &pai = {}) const override;
    QVariant data(const QModelIndex &indice, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;

private:
    QList<Coluna> m_colunas;
    LinhasLista m_linhas;
};

// The list of every list window: a table of texts with one selected row.
class ListaTabela : public QTreeView
{
    Q_OBJECT

public:
    explicit ListaTabela(QWidget *pai = nullptr);

    void definirColunas(const QList<Coluna> &colunas);
    int colunas() const { return int(m_modelo.colunas().size()); }
    const Coluna &coluna(int indice) const { return m_modelo.colunas()[indice]; }

    void limpar();
    void definirLinhas(LinhasLista &&linhas);

    int contagem() const { return m_modelo.linhas().contagem(); }
    QString texto(int linha, int coluna) const { return m_modelo.linhas().texto(linha, coluna); }
    qint64 chave(int linha) const { return m_modelo.linhas().chave(linha); }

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

private:
    void aplicarLarguras();

    ModeloLista m_modelo;
    QMenu *m_menu = nullptr;
};

#pragma once

#include "bruto.h"
#include "listatabela.h"
#include "medida.h"

#include <QAbstractTableModel>
#include <QList>
#include <QObject>
#include <QWidget>

#include <functional>

class QAbstractItemView;
class QLineEdit;
class QTableView;

// End-to-end figures: what the person waits for, with the event loop running and the list painted.

// Waits until the item view named `lista` has painted its viewport with rows: any such paint, or one
// that follows a change of the view's rows when a view is given to armar().
class EsperaPintura : public QObject
{
public:
    explicit EsperaPintura(const QString &lista);
    ~EsperaPintura() override;

    void armar(QAbstractItemView *vista = nullptr);
    // Runs the event loop until the paint; returns the view painted.
    QAbstractItemView *esperar();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    QString m_lista;
    QMetaObject::Connection m_reinicio;
    QMetaObject::Connection m_insercao;
    bool m_mudou = false;
    bool m_exigeMudanca = false;
    QAbstractItemView *m_pintada = nullptr;
};

// The plain model of the limit: raw rows, their texts shown as they are.
class ModeloSimples : public QAbstractTableModel
{
public:
    explicit ModeloSimples(const QList<Coluna> &colunas) : m_colunas(colunas) {}

    void definir(LinhasBrutas &&linhas);
    const LinhasBrutas &linhas() const { return m_linhas; }

    int rowCount(const QModelIndex &pai = {}) const override;
    int columnCount(const QModelIndex &pai = {}) const override;
    QVariant data(const QModelIndex &indice, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;

private:
    QList<Coluna> m_colunas;
    LinhasBrutas m_linhas;
};

// The plain window of the limit: a search box over a plain QTableView of the list's size and columns.
class JanelaSimples : public QWidget
{
public:
    JanelaSimples(const QList<Coluna> &colunas, const QSize &tamanhoLista);

    QLineEdit *busca() const { return m_busca; }
    QTableView *vista() const { return m_vista; }
    ModeloSimples &modelo() { return m_modelo; }

private:
    ModeloSimples m_modelo;
    QLineEdit *m_busca;
    QTableView *m_vista;
};

// The name under which the plain view paints.
inline constexpr QLatin1String VistaSimples("vistasimples");

// Rows a view shows on its first screen: down to the one under its bottom edge.
int primeiraTela(const QAbstractItemView *vista);

// "abrir_lista", printed as `nome`: the main window's menu action `acao` until the first screen of
// `lista` is painted, against a plain window reading that first screen's rows through `lerBruto` and
// painting them. Returns the times printed.
Medida::Tempos medirAbertura(const QString &nome, QWidget *principal, const char *acao, const char *lista,
                             const QList<Coluna> &colunas, const std::function<LinhasBrutas(int limite)> &lerBruto);

// Runs the event loop until `lista` has read every row of its load, as a full load's figure counts.
void esperarCarga(ListaTabela *lista);

// Runs the event loop a while, untimed: what one side left pending (a paint, a view's timers) is not
// timed on the other.
void assentar();

// Sends the key of the letter `letra` (a to z) to the search box, as the keyboard does.
void teclar(QLineEdit *busca, QChar letra);

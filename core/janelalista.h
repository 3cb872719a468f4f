#pragma once

#include "banco.h"
#include "listatabela.h"

#include <QMainWindow>
#include <QTimer>

#include <initializer_list>
#include <utility>

class QAction;
class QToolBar;

// What every list window shares: its toolbar keys and their dispatch, its pop-up menu, the export and
// print entries, remove with its question, and the list kept up to date with other users' saves. Each
// window keeps its own texts, names and queries and overrides the routines it has; a key whose routine
// a window lacks does nothing.
class JanelaLista : public QMainWindow
{
    Q_OBJECT

public:
    using QMainWindow::QMainWindow;

    virtual void Carregartudo() {}
    virtual void adicionar() {}
    virtual void editar() {}
    // Asks first; on Yes deletes the selected row's record and reloads all rows.
    void remover();
    virtual void TXT() {}
    virtual void HTML() {}
    virtual void Imprimir() {}

protected:
    using Chaves = std::initializer_list<std::pair<QAction *, const char *>>;

    // Binds the toolbar buttons and the pop-up entries to their keys. The pop-up menu lists the edit
    // entries ("novo", "editar", "remover"), then the output entries ("imprimir", "html", "txt"), then
    // `extras`, a separator between the groups; a window with no entries has no pop-up menu.
    void ligar(ListaTabela *lista, QToolBar *barra, Chaves botoes, Chaves entradas = {},
               std::initializer_list<QAction *> extras = {});

    // The record behind row `linha`, confirmed for removal; a failure leaves it, and the reload shows it.
    virtual void excluir(int linha);

    // Loads the list from `consulta` on the shared connection as ConectarBanco() left it, and keeps the
    // query: while the window is open, the list shows it anew within about a second of a save by
    // another connection (another program, another PC). No query leaves the list empty.
    void carregarLista(const std::optional<ConsultaLista> &consulta, Leitor leitor);

private:
    void acionar(const QAction *acao);
    void conferirMudancas();

    ListaTabela *m_lista = nullptr;
    std::optional<ConsultaLista> m_consulta;
    Leitor m_leitor;
    Banco::Marca m_marca;
    QTimer m_mudancas;
};

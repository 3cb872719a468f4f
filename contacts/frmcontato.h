#pragma once

#include <QMainWindow>
#include <QTimer>

namespace Ui {
class frmcontato;
}
class QAction;

// The contact list: all contacts, or those whose chosen field contains the typed text.
class frmcontato : public QMainWindow
{
    Q_OBJECT

public:
    explicit frmcontato(QWidget *pai = nullptr);
    ~frmcontato() override;

    void Carregartudo();
    void Carregarfiltro();
    void adicionar();
    void editar();
    void remover();

private:
    void botaoClicado(QAction *botao);
    void buscaAlterada();
    void enviarEmail();
    void acessarSite();

    Ui::frmcontato *ui;
    // Keystrokes faster than a query coalesce: only the latest text is queried.
    QTimer m_busca;
};

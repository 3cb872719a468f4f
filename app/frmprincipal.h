#pragma once

#include <QMainWindow>

namespace Ui {
class frmprincipal;
}
class QAction;

// The hub: its menus, toolbar and donation button open every other window.
class frmprincipal : public QMainWindow
{
    Q_OBJECT

public:
    explicit frmprincipal(QWidget *pai = nullptr);
    ~frmprincipal() override;

protected:
    void resizeEvent(QResizeEvent *evento) override;
    void showEvent(QShowEvent *evento) override;

private:
    void CarregarInicio();
    void botaoClicado(QAction *botao);
    void posicionarDoacao();
    void abrirPagina(const QString &caminho);
    void fazerCopia();
    // Replaces the data with a backup copy, once the person confirms, and reloads the open lists.
    void restaurarCopia();
    // Copies the agenda of the configured file into the configured server's empty database.
    void enviarAgenda();

    Ui::frmprincipal *ui;
};

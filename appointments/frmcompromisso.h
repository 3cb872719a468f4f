#pragma once

#include <QMainWindow>

namespace Ui {
class frmcompromisso;
}
class QAction;

// The appointment list: all appointments, or those between two dates, with the days left until each.
class frmcompromisso : public QMainWindow
{
    Q_OBJECT

public:
    explicit frmcompromisso(QWidget *pai = nullptr);
    ~frmcompromisso() override;

    void Carregartudo();
    void Carregarfiltro();
    void adicionar();
    void editar();
    void remover();

private:
    void botaoClicado(QAction *botao);
    void carregarConsulta(const QString &sql);

    Ui::frmcompromisso *ui;
};

#pragma once

#include <QWidget>

namespace Ui {
class frmgrupo;
}

// The contact groups: create, rename and remove the names that the contact editor offers.
class frmgrupo : public QWidget
{
    Q_OBJECT

public:
    explicit frmgrupo(QWidget *pai = nullptr);
    ~frmgrupo() override;

    // Fills the list with every group and refreshes the open contact editor's group box.
    void CarregarGrupo();

private:
    void cadastrar();
    void editar();
    void remover();

    Ui::frmgrupo *ui;
};

#pragma once

#include "janelalista.h"

namespace Ui {
class frmcompromisso;
}

// The appointment list: all appointments, or those between two dates, with the days left until each.
class frmcompromisso : public JanelaLista
{
    Q_OBJECT

public:
    explicit frmcompromisso(QWidget *pai = nullptr);
    ~frmcompromisso() override;

    void Carregartudo() override;
    void Carregarfiltro();
    void adicionar() override;
    void editar() override;

protected:
    void excluir(int linha) override;

private:
    void carregarConsulta(const QString &sql);

    Ui::frmcompromisso *ui;
};

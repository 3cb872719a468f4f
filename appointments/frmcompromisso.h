#pragma once

#include "janelalista.h"

#include <memory>

class SaidaLista;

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
    void TXT() override;
    void HTML() override;
    void Imprimir() override;
    // The list on screen to an iCalendar file, and an iCalendar file's events into the agenda.
    void exportarIcal();
    void importarIcal();

protected:
    void excluir(int linha) override;

private:
    void carregarConsulta(const QString &filtro, const QVariantList &valores);

    Ui::frmcompromisso *ui;
    std::unique_ptr<SaidaLista> m_saida;
};

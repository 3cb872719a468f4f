#pragma once

#include "janelarelatorio.h"

#include <QDate>

namespace Ui {
class frmretcompromisso;
}

// The appointment reports of the "Relatórios" menu.
enum class RelatorioCompromissos { Geral, DoDia, DoMes };

// The query and summary of an appointment report on the day `hoje`.
ConsultaRelatorio consultaRelatorio(RelatorioCompromissos relatorio, const QDate &hoje);

// The appointment report window: every appointment, today's, or this month's of any year, read only.
class frmretcompromisso : public JanelaRelatorio
{
    Q_OBJECT

public:
    explicit frmretcompromisso(QWidget *pai = nullptr);
    ~frmretcompromisso() override;

    // The loader of a menu entry: the window shown, opened first when it is not, then filled.
    static void abrir(RelatorioCompromissos relatorio);
    void carregar(RelatorioCompromissos relatorio);

protected:
    TextosLista textos() const override;

private:
    Ui::frmretcompromisso *ui;
};

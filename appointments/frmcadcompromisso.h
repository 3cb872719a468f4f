#pragma once

#include <QDialog>
#include <QVariant>

namespace Ui {
class frmcadcompromisso;
}
class QSqlRecord;
class TopoEditor;

// The appointment editor, in add or edit mode as the caption of its confirm button says.
class frmcadcompromisso : public QDialog
{
    Q_OBJECT

public:
    explicit frmcadcompromisso(QWidget *pai = nullptr);
    ~frmcadcompromisso() override;

    // Window caption and confirm button caption, as the list window sets them.
    void definirModo(const QString &titulo, const QString &botao);
    // Edit mode: the appointment `codigo` and its stored fields (select *); a field that cannot be read
    // leaves its box as it is.
    void preencher(qint64 codigo, const QSqlRecord &compromisso);
    // The key of the appointment being edited, 0 when none.
    qint64 codigo() const { return m_codigo; }

private:
    bool modoAdicionar() const;
    void confirmar();
    void adicionar();
    void editar();
    // Runs `sql` with the picker's date, then `valores`; `exigirLinha`: it must change a row (the edited one
    // may be gone).
    void gravar(const QString &frase, const QString &sql, const QVariantList &valores, bool exigirLinha);

    Ui::frmcadcompromisso *ui;
    TopoEditor *m_topo;
    qint64 m_codigo = 0;
};

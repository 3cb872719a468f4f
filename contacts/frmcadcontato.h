#pragma once

#include <QHash>
#include <QWidget>

namespace Ui {
class frmcadcontato;
}
class QSqlRecord;
class TopoEditor;

// The contact editor, in add or edit mode as the caption of its confirm button says.
class frmcadcontato : public QWidget
{
    Q_OBJECT

public:
    explicit frmcadcontato(QWidget *pai = nullptr);
    ~frmcadcontato() override;

    // Window caption and confirm button caption, as the list window sets them.
    void definirModo(const QString &titulo, const QString &botao);
    // Edit mode: every field from a row of `agenda` (select *), values as read.
    void preencher(const QSqlRecord &contato);
    // Shows the contact's own group, also when it is not in the list.
    void definirGrupo(const QString &grupo);
    void CarregarGrupo();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void confirmar();
    bool adicionar(QString &erro);
    bool editar(QString &erro);
    void escolherFoto();
    void abrirGrupos();
    // Shows the picture in `caminho`; false (and nothing changes) when it cannot be read as one.
    bool carregarFoto(const QString &caminho);
    // Column and the text each field shows, in the order they are written.
    QList<QPair<QString, QString>> telas() const;
    // Column and stored text of every field, or of those changed since the row was loaded.
    QList<QPair<QString, QString>> valores(bool soAlterados, QString &erro) const;

    Ui::frmcadcontato *ui;
    TopoEditor *m_topo;
    // What each field showed right after the row was loaded, by column.
    QHash<QString, QString> m_carregados;
};

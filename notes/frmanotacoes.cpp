#include "frmanotacoes.h"
#include "ui_frmanotacoes.h"

#include "conexao.h"
#include "janelas.h"
#include "plataforma.h"

#include <QCloseEvent>
#include <QSqlQuery>
#include <QTextDocument>

namespace {

const QStringList Meses = {
    QStringLiteral("JANEIRO"), QStringLiteral("FEVEREIRO"), QStringLiteral("MARÇO"),    QStringLiteral("ABRIL"),
    QStringLiteral("MAIO"),    QStringLiteral("JUNHO"),     QStringLiteral("JULHO"),    QStringLiteral("AGOSTO"),
    QStringLiteral("SETEMBRO"), QStringLiteral("OUTUBRO"),  QStringLiteral("NOVEMBRO"), QStringLiteral("DEZEMBRO"),
};

} // namespace

frmanotacoes::frmanotacoes(QWidget *pai) : QWidget(pai), ui(new Ui::frmanotacoes)
{
    ui->setupUi(this);
    bordaFixa(this, true);

    connect(ui->lstsalvos, &QListWidget::itemSelectionChanged, this, &frmanotacoes::mesEscolhido);
    connect(ui->cmdsalvar, &QPushButton::clicked, this, &frmanotacoes::salvar);
    connect(ui->cmdsair, &QPushButton::clicked, this, &QWidget::close);

    carregar();
    // The twelve months stay in view whatever the font size.
    ui->lstsalvos->setMinimumHeight(ui->lstsalvos->sizeHint().height());
    setFixedSize(sizeHint().expandedTo(QSize(9150 / 15, 4920 / 15)));
    ui->txtanotacao->setFocus();
}

frmanotacoes::~frmanotacoes()
{
    delete ui;
}

void frmanotacoes::carregar()
{
    const Banco::Acao acao;
    ConectarBanco();
    {
        const QSignalBlocker quieto(ui->lstsalvos);
        ui->lstsalvos->clear();
        ui->lstsalvos->addItems(Meses);
    }
    // The month as the system writes it, in small letters ("março").
    mostrarMes(Meses[Plataforma::atual().agora().date().month() - 1].toLower());
}

void frmanotacoes::mesEscolhido()
{
    const QList<QListWidgetItem *> escolhidos = ui->lstsalvos->selectedItems();
    if (escolhidos.isEmpty())
        return;
    if (!deixarOMes()) {
        // The month shown stays chosen: the one clicked, or none for the month the window opened on.
        const QSignalBlocker quieto(ui->lstsalvos);
        const QList<QListWidgetItem *> mostrado = ui->lstsalvos->findItems(ui->lblmes->text(), Qt::MatchExactly);
        if (mostrado.isEmpty())
            ui->lstsalvos->clearSelection();
        else
            ui->lstsalvos->setCurrentItem(mostrado.first());
        return;
    }
    const Banco::Acao acao;
    ConectarBanco();
    mostrarMes(escolhidos.first()->text());
}

void frmanotacoes::mostrarMes(const QString &mes)
{
    QString texto;
    QSqlQuery consulta(Conexao());
    consulta.setForwardOnly(true);
    // LIKE matches the stored name whatever its case.
    consulta.prepare(QStringLiteral("select * from anotacoes where (mes like ?)"));
    consulta.addBindValue(mes);
    if (consulta.exec() && consulta.next())
        texto = consulta.value(QStringLiteral("texto")).toString();
    // A text that could not be read is never saved over: saving waits for a month read whole.
    const bool lido = Banco::conferirLeitura(consulta.lastError());
    ui->lblmes->setText(mes);
    ui->txtanotacao->setPlainText(texto);
    ui->txtanotacao->document()->setModified(false);
    ui->cmdsalvar->setEnabled(lido);
}

bool frmanotacoes::deixarOMes()
{
    // A month that could not be read cannot be saved: there is nothing to offer.
    if (!ui->txtanotacao->document()->isModified() || !ui->cmdsalvar->isEnabled())
        return true;
    const QMessageBox::StandardButton resposta = Plataforma::atual().mensagem(
        this, QStringLiteral("Deseja salvar as alterações de %1?").arg(ui->lblmes->text()), QStringLiteral("Anotações"),
        QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (resposta == QMessageBox::Yes)
        return salvar();
    return resposta == QMessageBox::No;
}

void frmanotacoes::closeEvent(QCloseEvent *evento)
{
    if (deixarOMes())
        evento->accept();
    else
        evento->ignore();
}

QString frmanotacoes::textoDigitado() const
{
    // toPlainText() would turn non-breaking spaces into plain ones; the note is kept as typed.
    QString texto = ui->txtanotacao->document()->toRawText();
    for (QChar &c : texto)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
    return texto;
}

bool frmanotacoes::salvar()
{
    const Banco::Salvamento salvamento;
    ConectarBanco();
    const QString mes = ui->lblmes->text();
    QString erro;
    int linhas = 0;
    bool ok = Banco::gravar(QStringLiteral("update anotacoes set texto = ? where (mes like ?)"),
                            {textoDigitado(), mes.toUpper()}, &erro, &linhas);
    // Rows are never added: a month without its row is a failure, not a save.
    if (ok && linhas < 1) {
        ok = false;
        erro = QStringLiteral("não há registro de anotações do mês ") + mes.toUpper()
               + QStringLiteral(" no banco de dados.");
    }
    if (!ok) {
        Plataforma::atual().mensagem(this, QStringLiteral("Ocorreu o seguinte erro ao tentar cadastrar os dados: ") + erro,
                                     QStringLiteral("Erro"), QMessageBox::Critical, QMessageBox::Ok);
        return false;
    }
    ui->txtanotacao->document()->setModified(false);
    Plataforma::atual().mensagem(this, QStringLiteral("Anotacões salvas com sucesso!"),
                                 QStringLiteral("Anotações de ") + mes, QMessageBox::Information, QMessageBox::Ok);
    return true;
}

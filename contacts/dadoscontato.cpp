#include "dadoscontato.h"

#include "textos.h"

bool codificarCampo(const QString &coluna, const QString &tela, QString &valor, QString &erro)
{
    if (coluna == QLatin1String("nome")) {
        valor = Textos::T(tela);
    } else if (coluna == QLatin1String("local") || coluna == QLatin1String("tipo")) {
        valor = tela;
    } else if (coluna == QLatin1String("nascimento") && !tela.isEmpty()) {
        // A birth date that is no calendar date is refused rather than stored as text.
        const QDate data = Textos::lerDataTela(tela);
        if (!data.isValid()) {
            erro = QStringLiteral("a data de nascimento %1 não é uma data válida.").arg(tela);
            return false;
        }
        valor = Textos::Tmais(Textos::dataBanco(data));
    } else {
        valor = Textos::Tmais(tela);
    }
    return true;
}

QList<QPair<QString, QString>> camposContato(const DadosContato &c, QString &erro)
{
    QList<QPair<QString, QString>> campos = {
        {QStringLiteral("nome"), c.nome},
        {QStringLiteral("grupo"), c.grupo},
        {QStringLiteral("cpf"), c.cpf},
        {QStringLiteral("nascimento"), c.nascimento},
        {QStringLiteral("pais"), c.pais},
        {QStringLiteral("estado"), c.estado},
        {QStringLiteral("cidade"), c.cidade},
        {QStringLiteral("bairro"), c.bairro},
        {QStringLiteral("endereco"), c.endereco},
        {QStringLiteral("tel"), c.cep},
        {QStringLiteral("tel2"), c.telefone},
        {QStringLiteral("cel"), c.celular},
        {QStringLiteral("site"), c.site},
        {QStringLiteral("email"), c.email},
        {QStringLiteral("local"), c.local},
        {QStringLiteral("adicionais"), c.adicionais},
        {QStringLiteral("tipo"), c.pessoaFisica ? QStringLiteral("f") : QStringLiteral("j")},
    };
    for (auto &[coluna, valor] : campos) {
        const QString tela = valor;
        if (!codificarCampo(coluna, tela, valor, erro))
            return {};
    }
    return campos;
}

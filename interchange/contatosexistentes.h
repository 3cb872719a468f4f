#pragma once

#include <QHash>
#include <QStringView>
#include <QVarLengthArray>

// What tells two contacts of the same name apart, kept as numbers: a file of 100 000 contacts
// does not hold its names and addresses twice.
struct Contatos
{
    struct Telefone
    {
        quint64 numero = 0; // its last 19 digits at most
        int digitos = 0;
    };
    struct Chave
    {
        size_t email = 0; // 0: none
        Telefone telefones[2];
    };

    static Telefone telefone(QStringView texto)
    {
        Telefone t;
        for (const QChar c : texto)
            if (c.isDigit() && c.unicode() < 0x80) {
                t.numero = t.numero % 1000000000000000000ULL * 10 + quint64(c.unicode() - u'0');
                t.digitos = qMin(t.digitos + 1, 19);
            }
        return t;
    }

    static QStringView aparado(QStringView texto)
    {
        while (texto.startsWith(u' '))
            texto = texto.sliced(1);
        while (texto.endsWith(u' '))
            texto.chop(1);
        return texto;
    }

    // The hash of a text case-folded. Most texts are ASCII, folded here without a copy on the heap;
    // ASCII folds the same way in both paths.
    static size_t dobrado(QStringView texto)
    {
        QVarLengthArray<char16_t, 256> ascii(texto.size());
        for (qsizetype i = 0; i < texto.size(); ++i) {
            const char16_t c = texto[i].unicode();
            if (c >= 0x80)
                return qHash(texto.toString().toCaseFolded());
            ascii[i] = c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
        }
        return qHash(QStringView(ascii.constData(), ascii.size()));
    }

    static Chave chave(QStringView email, QStringView tel2, QStringView cel)
    {
        const QStringView e = aparado(email);
        return {e.isEmpty() ? 0 : dobrado(e) | 1, {telefone(tel2), telefone(cel)}};
    }

    // Phones match when one ends with the other, so "+55 11 ..." finds "(11) ...".
    static bool mesmoTelefone(const Telefone &a, const Telefone &b)
    {
        if (a.digitos == 0 || b.digitos == 0)
            return false;
        const Telefone &curto = a.digitos < b.digitos ? a : b;
        const Telefone &longo = a.digitos < b.digitos ? b : a;
        if (curto.digitos == longo.digitos)
            return curto.numero == longo.numero;
        quint64 potencia = 1;
        for (int i = 0; i < curto.digitos; ++i)
            potencia *= 10;
        return curto.digitos >= 8 && longo.numero % potencia == curto.numero;
    }

    static size_t nome(QStringView texto) { return dobrado(aparado(texto)); }

    bool existe(size_t nome, const Chave &k) const
    {
        const auto achado = porNome.constFind(nome);
        if (achado == porNome.constEnd())
            return false;
        for (const Chave &outro : *achado) {
            if (k.email != 0 && k.email == outro.email)
                return true;
            for (const Telefone &a : k.telefones)
                for (const Telefone &b : outro.telefones)
                    if (mesmoTelefone(a, b))
                        return true;
        }
        return false;
    }

    void incluir(size_t nome, const Chave &k) { porNome[nome].append(k); }

    QHash<size_t, QVarLengthArray<Chave, 1>> porNome;
};

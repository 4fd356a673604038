/*
 * Reads the public schema's tables and functions from the system catalogs into maps keyed by name.
 * load() empties and refills both maps each time it runs; table() and function() hand out pointers
 * into those maps, which stay valid until the next load().
 */
#include "rest_catalog.h"

#include "pg.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace lb {

std::string quoteIdent(const std::string &name)
{
    std::string out = "\"";
    for (char c : name) {
        // Each double quote is doubled, so a"b becomes "a""b".
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

const Column *Table::column(const std::string &name) const
{
    for (const auto &c : columns)
        if (c.name == name)
            return &c;
    return nullptr;
}

void Catalog::load(PgConnection &conn)
{
    tables_.clear();
    functions_.clear();
    // The relation kinds cover tables, views, materialized views, partitioned and foreign tables;
    // generated columns get a null default here, read back as empty text.
    auto cols = conn.exec("select c.relname, a.attname, format_type(a.atttypid, null),"
                          "  exists (select 1 from pg_constraint k where k.conrelid = c.oid and k.contype = 'p'"
                          "          and a.attnum = any(k.conkey)),"
                          "  case when a.attgenerated = '' then pg_get_expr(d.adbin, d.adrelid) end"
                          " from pg_class c join pg_namespace n on n.oid = c.relnamespace"
                          " join pg_attribute a on a.attrelid = c.oid"
                          " left join pg_attrdef d on d.adrelid = c.oid and d.adnum = a.attnum"
                          " where n.nspname = 'public' and c.relkind in ('r', 'v', 'm', 'p', 'f')"
                          "   and a.attnum > 0 and not a.attisdropped"
                          " order by c.relname, a.attnum");
    for (int i = 0; i < cols.rows(); ++i) {
        // Rows arrive ordered by table then attnum, so operator[] creates each Table once and its
        // columns land in declaration order.
        auto &t = tables_[cols.get(i, 0)];
        t.name = cols.get(i, 0);
        t.columns.push_back({cols.get(i, 1), cols.get(i, 2), cols.get(i, 3) == "t", cols.opt(i, 4).value_or("")});
    }
    // Functions that declare argument modes are skipped. When proargnames is empty, unnest pairs a
    // null name with each argument type, so such a function is not kept below; a function with no
    // arguments yields "[]" and is kept.
    auto fns = conn.exec(
        "select p.proname, p.proretset, p.prorettype = 'void'::regtype, p.pronargdefaults,"
        "  coalesce((select json_agg(json_build_object('name', x.n, 'type', format_type(x.t, null)) order by x.i)"
        "            from unnest(coalesce(p.proargnames, '{}'), p.proargtypes::oid[]) with ordinality as x(n, t, i)"
        "            where x.t is not null), '[]')::text"
        " from pg_proc p join pg_namespace n on n.oid = p.pronamespace"
        " where n.nspname = 'public' and p.prokind = 'f' and p.proargmodes is null");
    for (int i = 0; i < fns.rows(); ++i) {
        Function f;
        f.name = fns.get(i, 0);
        f.returnsSet = fns.get(i, 1) == "t";
        f.returnsVoid = fns.get(i, 2) == "t";
        f.defaults = std::stoi(fns.get(i, 3));
        bool named = true;
        for (const auto &a : nlohmann::json::parse(fns.get(i, 4))) {
            if (!a["name"].is_string() || a["name"].get<std::string>().empty())
                named = false;
            else
                f.args.push_back({a["name"].get<std::string>(), a["type"].get<std::string>()});
        }
        if (named)  // calls pass arguments by name only
            functions_.emplace(f.name, std::move(f));
    }
}

const Table *Catalog::table(const std::string &name) const
{
    auto it = tables_.find(name);
    return it == tables_.end() ? nullptr : &it->second;
}

bool Catalog::hasFunction(const std::string &name) const
{
    return functions_.count(name) > 0;
}

const Function *Catalog::function(const std::string &name, const std::vector<std::string> &keys) const
{
    auto [begin, end] = functions_.equal_range(name);
    for (auto it = begin; it != end; ++it) {
        const auto &f = it->second;
        // Example: f(a int, b int default 1) has defaults 1, so required is 1; keys {a} and {a,b}
        // match, {b} fails for lack of a, and {a,c} fails because c is no argument.
        std::size_t required = f.args.size() - static_cast<std::size_t>(f.defaults);
        bool ok = std::all_of(keys.begin(), keys.end(), [&](const std::string &k) {
            return std::any_of(f.args.begin(), f.args.end(), [&](const FunctionArg &a) { return a.name == k; });
        });
        for (std::size_t i = 0; ok && i < required; ++i)
            ok = std::find(keys.begin(), keys.end(), f.args[i].name) != keys.end();
        // Overloads sharing a name sit in functions_ in load order, and the first that fits is
        // returned.
        if (ok)
            return &f;
    }
    return nullptr;
}

}  // namespace lb

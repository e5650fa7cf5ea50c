#!/usr/bin/env python3
"""Plans the unity batches of one target and checks them before it compiles.

A unity batch compiles several .cpp files as one translation unit, so what one file keeps to
itself (a static function, anything in an anonymous namespace, a namespace-scope constant, a
macro, a using-directive) is seen by the files after it. Two helpers of the same name with other
parameters would become overloads of each other and a call could pick the other file's one
without a word; a helper could hide an outer function of the same name that a later file calls.
So two files share a batch only when no file-local name of either appears as a name in the
other, and a file's namespace-scope using-directives reach only files that have the same ones.

  unity_batches.py plan SIZE PLAN FILE...   writes PLAN: "<batch>\t<file>" lines in compile
                                             order, batch "-" for a file compiled alone
  unity_batches.py check PLAN STAMP [OUT DEPFILE]
                                             rereads the files of PLAN; fails (naming the names
                                             and files) when a batch no longer holds, and then
                                             touches STAMP so that the next build plans anew;
                                             DEPFILE lists for OUT every file read
A file given as "!FILE" has flags of its own and is compiled alone.
"""
import os
import re
import sys

KEYWORDS = set("""
alignas alignof asm auto bool break case catch char char8_t char16_t char32_t class concept const
consteval constexpr constinit const_cast continue co_await co_return co_yield decltype default
delete do double dynamic_cast else enum explicit export extern false float for friend goto if
inline int long mutable namespace new noexcept nullptr operator private protected public
register reinterpret_cast requires return short signed sizeof static static_assert static_cast
struct switch template this thread_local throw true try typedef typeid typename union unsigned
using virtual void volatile wchar_t while final override
""".split())

TYPE_WORDS = set("auto bool char char8_t char16_t char32_t const constexpr double float int long short signed "
                 "static unsigned void wchar_t".split())
DECLARATOR_END = {"=", ";", "{", "(", ",", ")", "[", ":"}

TOKEN = re.compile(r"[A-Za-z_]\w*|::|->|\d[\w.']*|\S")


LEXEME = re.compile(r"""
    (?P<pp>^[ \t]*\#(?:[^\n\\]|\\.|\\\n)*)
  | //[^\n]*
  | /\*.*?\*/
  | (?:u8|u|U|L)?R"(?P<delim>[^()\\ \n]{0,16})\(.*?\)(?P=delim)"
  | "(?:[^"\\\n]|\\.)*"
  | (?<!\w)'(?:[^'\\\n]|\\.)*'
""", re.M | re.S | re.X)


def strip(text):
    """The text without comments, string and character literals; preprocessor lines apart."""
    macros = []

    def replace(m):
        if m.group("pp") is not None:
            directive = re.sub(r"/\*.*?\*/|//.*", "", m.group("pp"), flags=re.S)
            d = re.match(r"\s*#\s*(define|undef)\s+([A-Za-z_]\w*)", directive)
            if d:
                macros.append((d.group(1), d.group(2)))
            return "\n"
        if m.group(0).startswith("/"):
            return " "
        return ' "" '

    return LEXEME.sub(replace, text), macros


ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s*<([^>]+)>', re.M)
# Macros of outside headers whose names are plain words a file may use otherwise (Qt's keywords).
SYSTEM_MACROS = [(re.compile(r"Q|Qt"), {"slots", "signals", "emit", "foreach", "forever"})]
_units = {}


def unit(path):
    """The file read once (headers are read for every file that includes them)."""
    path = os.path.normpath(path)
    if path not in _units:
        _units[path] = Unit(path)
    return _units[path]


class Unit:
    def __init__(self, path):
        self.path = path
        with open(path, encoding="utf-8", errors="replace") as f:
            source = f.read()
        text, macros = strip(source)
        # The project's headers it includes ("..." found beside it or from the top folder).
        self.includes = []
        for name in INCLUDE.findall(source):
            for base in (os.path.dirname(path), ROOT):
                candidate = os.path.normpath(os.path.join(base, name))
                if os.path.isfile(candidate):
                    self.includes.append(candidate)
                    break
        self._headers = None
        self._all_macros = None
        self._all_qualified = None
        self._gathered_sets = {}
        self.system = set(SYSTEM_INCLUDE.findall(source))
        tokens = TOKEN.findall(text)
        # The names this file uses unqualified (a member after . or -> and a name after :: are
        # not looked up where another file's helper could answer).
        self.uses = set()
        # The names it declares itself somewhere (a local variable, a parameter): there they
        # hide another file's variable or type of the same name.
        self.declares = set()
        # The names it calls with arguments (an argument's namespace may then add a function).
        self.calls = set()
        for k, t in enumerate(tokens):
            if (t[0].isalpha() or t[0] == "_") and t not in KEYWORDS:
                before = tokens[k - 1] if k else ""
                if before not in (".", "->", "::"):
                    self.uses.add(t)
                    after, next_ = tokens[k + 1:k + 2], tokens[k + 2:k + 3]
                    if after == ["<"] or after == ["("] and next_ != [")"]:
                        self.calls.add(t)
                after = tokens[k + 1] if k + 1 < len(tokens) else ""
                if after in DECLARATOR_END and (before in ("*", "&", "&&", ">") or before in TYPE_WORDS
                        or (before[:1].isalpha() or before[:1] == "_") and before not in KEYWORDS):
                    self.declares.add(t)
        defined = {}
        for kind, name in macros:
            defined[name] = kind == "define"
        self.macros = {name for name, live in defined.items() if live}
        self.locals = set()
        self.functions = set()  # the file-local names that are functions
        self.namespace_names = set()  # every name it declares at namespace scope (headers)
        self.qualified = set()  # the same names with their namespaces ("a::b::name")
        self.qualified_functions = set()  # those of them that are functions
        self.directives = set()  # "namespace-it-stands-in: namespace-it-names"
        self.scopes = set()  # the namespaces ("a::b") it opens
        self.lookup_scopes = set()  # those and the ones a member defined outside looks names in
        self.using_names = set()  # the names its using-declarations bring (headers)
        # What its using-directives and namespace aliases name, in a block too: the last part.
        self.named = set()
        self.aliases = {}
        for k in range(len(tokens) - 2):
            if tokens[k] == "namespace" and tokens[k - 1:k] == ["using"]:
                chain = Unit._chain(tokens, k + 1)
                if chain:
                    self.named.add(chain[-1])
            elif tokens[k] == "namespace" and tokens[k + 2] == "=":
                chain = Unit._chain(tokens, k + 3)
                if chain:
                    self.aliases[tokens[k + 1]] = chain[-1]
        self._scan(tokens)

    @staticmethod
    def _chain(tokens, k):
        """The names of "a::b::c" from tokens[k] on."""
        if tokens[k:k + 1] == ["::"]:
            k += 1
        chain = []
        while k < len(tokens) and (tokens[k][0].isalpha() or tokens[k][0] == "_"):
            chain.append(tokens[k])
            if tokens[k + 1:k + 2] != ["::"]:
                break
            k += 2
        return chain

    def _scan(self, tokens):
        """Collects the file-local names declared at namespace scope."""
        stack = []  # "ns", "anon" for namespaces (extern "C" counts as "ns")
        names = []  # the names of the namespaces around

        statement = []
        i, n = 0, len(tokens)
        while i < n:
            t = tokens[i]
            if t == "}":
                if stack:
                    stack.pop()
                    names.pop()
                statement = []
                i += 1
                continue
            if t == "template" and i + 1 < n and tokens[i + 1] == "<":
                i = self._skip(tokens, i + 1, "<", ">")
                statement.append("template")
                continue
            if t == ";":
                self._declaration(statement, "anon" in stack, False, "::".join(names))
                statement = []
                i += 1
                continue
            if t == "{":
                kind = self._block(statement)
                if kind in ("ns", "anon"):
                    stack.append(kind)
                    ids = [x for x in statement[statement.index("namespace") + 1:]
                           if x[0].isalpha() or x[0] == "_" or x == "::"] if "namespace" in statement else []
                    names.append("".join(ids))
                    path = namespace("::".join(names)).split("::")
                    self.scopes.update("::".join(path[:k]) for k in range(1, len(path) + 1))
                    self.lookup_scopes.add("::".join(path))
                    statement = []
                    i += 1
                    continue
                local = "anon" in stack
                i = self._skip(tokens, i, "{", "}")
                if kind == "function":
                    self._declaration(statement, local, True, "::".join(names))
                    statement = []
                else:
                    # A class, enum or initializer: the declaration ends at its ";".
                    statement.append("{}")
                continue
            statement.append(t)
            i += 1

    @staticmethod
    def _skip(tokens, i, open_, close):
        depth = 0
        n = len(tokens)
        while i < n:
            if tokens[i] == open_:
                depth += 1
            elif tokens[i] == close:
                depth -= 1
                if depth == 0:
                    return i + 1
            elif open_ == "<" and tokens[i] in ("{", ";"):
                return i  # not a template's parameter list after all
            i += 1
        return n

    @staticmethod
    def _block(statement):
        if "namespace" in statement:
            k = len(statement) - 1 - statement[::-1].index("namespace")
            names = [t for t in statement[k + 1:] if t[0].isalpha() or t[0] == "_"]
            return "ns" if names else "anon"
        if statement[:1] == ["extern"] and statement[1:2] == ['""']:
            return "ns"
        for t in statement:
            if t == "(":
                return "function"
            if t == "=":
                return "initializer"
            if t in ("class", "struct", "union", "enum"):
                return "type"
        return "initializer"

    def _declaration(self, statement, in_anon, with_body, where):
        if not statement:
            return
        if statement[0] == "using":
            if len(statement) > 1 and statement[1] == "namespace":
                self.directives.add(where + ": " + "".join(statement[2:]))
            elif len(statement) > 2 and statement[2] == "=":
                self.locals.add(statement[1])  # an alias
            elif len(statement) > 1:
                self.using_names.add(statement[-1])
            # A using-declaration brings a name that means the same entity wherever it is seen.
            return
        if statement[0] == "namespace":
            return  # an alias: two of the same name must name the same namespace, or fail to compile
        self._qualified_scopes(statement, where)
        if statement[0] in ("static_assert", "extern", "friend") or statement[0] == "template" and \
                len(statement) > 1 and statement[1] in ("class", "struct"):
            return
        file_local = in_anon or "static" in statement[:statement.index("(")] if "(" in statement \
            else in_anon or "static" in statement
        names = self._names(statement, with_body)
        if not names:
            return
        if not file_local and not with_body and names[1] != "function":
            # Namespace-scope constexpr values have internal linkage too (a plain const may be
            # the definition of a header's extern declaration).
            head = statement[:statement.index("=")] if "=" in statement else statement
            if "constexpr" in head and "inline" not in head and "extern" not in head:
                file_local = True
        self.namespace_names.update(names[0])
        self.qualified.update(f"{where}::{n}" for n in names[0])
        if names[1] == "function":
            self.qualified_functions.update(f"{where}::{n}" for n in names[0])
        if file_local:
            self.locals.update(names[0])
            if names[1] == "function":
                self.functions.update(names[0])

    def _qualified_scopes(self, statement, where):
        """A member or namespace member defined outside ("void a::B::F() {...}") looks names up
        in a::B and around it: every qualifier of the declaration, from each namespace around,
        counts as a place its code may be."""
        head = statement
        for end in ("(", "="):
            if end in head:
                head = head[:head.index(end)]
        outer = namespace(where).split("::") if namespace(where) else []
        k = 0
        while k < len(head):
            if k + 1 < len(head) and head[k + 1] == "::" and (head[k][0].isalpha() or head[k][0] == "_"):
                chain = [head[k]]
                j = k + 2
                while j + 1 < len(head) and head[j + 1] == "::":
                    chain.append(head[j])
                    j += 2
                for depth in range(len(outer) + 1):
                    self.lookup_scopes.add("::".join(outer[:depth] + chain))
                k = j
            else:
                k += 1

    @staticmethod
    def _names(statement, with_body):
        """The names a declaration introduces, and what kind of declaration it is."""
        if "typedef" in statement:
            ids = [t for t in statement if t[0].isalpha() or t[0] == "_"]
            return ([ids[-1]], "typedef") if ids else None
        for k, t in enumerate(statement):
            if t in ("class", "struct", "union", "enum"):
                rest = [x for x in statement[k + 1:] if x not in ("class", "struct")]
                if rest and (rest[0][0].isalpha() or rest[0][0] == "_") and rest[0] not in KEYWORDS:
                    names = [rest[0]]
                    # "struct X {...} x;" declares a variable too.
                    if "{}" in rest:
                        tail = rest[rest.index("{}") + 1:]
                        names += [x for x in tail if x[0].isalpha() or x[0] == "_"][:1]
                    return names, "type"
                return None
            if t == "(":
                break
        if "(" in statement:
            k = statement.index("(")
            eq = statement.index("=") if "=" in statement else len(statement)
            if eq < k:
                name = Unit._last_name(statement[:eq])
                return ([name], "variable") if name else None
            if "operator" in statement[:k]:
                return None
            name = statement[k - 1] if k > 0 else None
            if not name or not (name[0].isalpha() or name[0] == "_") or name in KEYWORDS:
                return None
            if k < 2 or statement[k - 2] == "::":
                return None  # a macro's call (no type before it) or a member defined outside
            return [name], "function"
        # One or more variables: "T a = 1, b{2}, c[3];"
        names = []
        depth = 0
        part = []
        for t in statement + [","]:
            if t in ("<", "(", "["):
                depth += 1
            elif t in (">", ")", "]"):
                depth -= 1
            if t == "," and depth <= 0:
                head = part[:part.index("=")] if "=" in part else part
                head = [x for x in head if x != "{}"]
                if "[" in head:
                    head = head[:head.index("[")]
                name = Unit._last_name(head)
                if name:
                    names.append(name)
                part = []
                depth = 0
            else:
                part.append(t)
        return (names, "variable") if names else None

    @staticmethod
    def _last_name(tokens):
        for t in reversed(tokens):
            if (t[0].isalpha() or t[0] == "_") and t not in KEYWORDS:
                return t
        return None


    def headers(self):
        """The project's headers it includes, directly or through others."""
        if self._headers is None:
            self._headers = set()
            todo = list(self.includes)
            while todo:
                h = todo.pop()
                if h not in self._headers:
                    self._headers.add(h)
                    todo.extend(unit(h).includes)
        return self._headers


    def all_qualified(self):
        """The names with their namespaces that it or its headers declare."""
        if self._all_qualified is None:
            self._all_qualified = set(self.qualified)
            for h in self.headers():
                self._all_qualified |= unit(h).qualified
        return self._all_qualified

    def _gathered(self, key, gather):
        """A set gathered from it and its headers, once."""
        if key not in self._gathered_sets:
            self._gathered_sets[key] = gather([self] + [unit(h) for h in self.headers()])
        return self._gathered_sets[key]

    def all_named(self):
        """The namespaces (the last part) that it or its headers name in a using-directive."""
        def gather(units):
            found = set().union(*(u.named for u in units))
            aliases = {}
            for u in units:
                aliases.update(u.aliases)
            return found | {aliases[n] for n in found if n in aliases}
        return self._gathered("named", gather)

    def all_scopes(self):
        """The namespaces it or its headers open."""
        return self._gathered("scopes", lambda units: set().union(*(u.scopes for u in units)))

    def all_macros(self):
        """The macros it defines or gets from the headers it includes."""
        if self._all_macros is None:
            self._all_macros = set(self.macros)
            for u in [self] + [unit(h) for h in self.headers()]:
                self._all_macros |= u.macros
                for name in u.system:
                    for pattern, macros in SYSTEM_MACROS:
                        if pattern.match(name):
                            self._all_macros |= macros
        return self._all_macros


def namespace(path):
    """A namespace's path without the anonymous ones in it ("a::b")."""
    return "::".join(p for p in path.split("::") if p)


# Namespaces that hold only literal operators (1s, "x"s): no name of theirs meets a file's word.
LITERAL_NAMESPACES = {"std::literals", "std::chrono_literals", "std::string_literals",
                      "std::string_view_literals", "std::complex_literals"} | {
    "std::literals::" + n for n in ("chrono_literals", "string_literals", "string_view_literals",
                                   "complex_literals")}


def lookup_directives(u):
    """The using-directives of a file that change what its names mean."""
    return {d for d in u.directives if d.split(": ", 1)[1].lstrip(":") not in LITERAL_NAMESPACES}


# The project's namespace: only its headers (all read here) declare types in it.
PROJECT_NAMESPACE = "korvane"


def reaches(y, x_only, where, name, function):
    """Whether a name declared in namespace WHERE by headers only the other file includes (X_ONLY)
    could answer the name NAME that file Y uses: Y's code lies in that namespace or in one inside
    it, a using-directive may name it, or (for a function Y calls with arguments) an argument may
    bring it (a type of Y's declared there; outside the project's namespace a system header may
    declare one). Namespaces are compared by their last part where a directive or alias names
    them."""
    if not where:
        return True
    if any(s == where or s.startswith(where + "::") for s in y.lookup_scopes):
        return True
    named = y.all_named()
    for h in x_only:
        named |= unit(h).named | set(unit(h).aliases.values())
    if where.rsplit("::", 1)[-1] in named:
        return True
    own = where.split("::")[0] == PROJECT_NAMESPACE
    return function and name in y.calls and (not own or where in y.all_scopes())


def clash(a, b):
    """The names that make two files unfit for one batch."""
    names = set()
    for x, y in ((a, b), (b, a)):
        x_only = x.headers() - y.headers()
        # A namespace that only one of them opens would hide another of the same name (a
        # namespace or anything else) that the other means, where the other looks names up.
        y_scopes = y.all_scopes()
        for path in x.all_scopes() - y_scopes:
            outer, _, name = path.rpartition("::")
            if name in y.uses and reaches(y, x_only, outer, name, False):
                names.add(name)
        # A macro that only one of them sees would reach the other's words, and those of the
        # headers only the other includes (Qt's emit in a test fixture's header, say), which the
        # batch may parse after it.
        only_x = x.all_macros() - y.all_macros()
        names |= only_x & y.uses
        for h in y.headers() - x.headers():
            names |= only_x & unit(h).uses
        # A header that only one file includes brings its names to the other: a file-local name
        # there would meet them (an overload, a hidden function, or a conflict).
        # A name such a header declares in a namespace where the other file's own headers do
        # not (the same class declared ahead in two headers is one class) may meet a name the
        # other file uses: an ambiguous name, a hidden one or another overload.
        # Only where the other file looks names up in that namespace.
        y_qualified = y.all_qualified()
        for h in x_only:
            names |= (unit(h).namespace_names | unit(h).using_names) & y.locals
            for q in unit(h).qualified - y_qualified:
                where, n = q.rsplit("::", 1)
                if n in y.uses and n not in y.declares and \
                        reaches(y, x_only, namespace(where), n, q in unit(h).qualified_functions):
                    names.add(n)
        # A function may become an overload of the other file's one, or hide a function it
        # calls; a variable or type only where the other file does not declare the name itself.
        names |= (x.functions | x.macros) & y.uses
        names |= x.locals & (y.uses - y.declares)
        names |= x.locals & y.locals
        names |= x.macros & y.macros
    return names


def fits(unit, batch):
    """Whether a file's using-directives leave the batch's files as they were: of two files of a
    batch, one has all the directives of the other and comes after it."""
    mine = lookup_directives(unit)
    for u in batch:
        theirs = lookup_directives(u)
        if not (mine <= theirs or theirs <= mine):
            return False
    return True


def plan(size, files):
    units = []
    batches = []  # lists of units
    order = []
    for arg in files:
        alone = arg.startswith("!")
        path = arg[1:] if alone else arg
        if alone:
            order.append(("-", path))
            continue
        new = unit(path)
        units.append(new)
        for batch in batches:
            if len(batch) >= size or not fits(new, batch):
                continue
            if any(clash(new, u) for u in batch):
                continue
            batch.append(new)
            break
        else:
            batches.append([new])
    for number, batch in enumerate(batches):
        if len(batch) == 1:
            order.append(("-", batch[0].path))
            continue
        # The files with fewer using-directives come first.
        batch.sort(key=lambda u: len(lookup_directives(u)))
        order.extend((str(number), u.path) for u in batch)
    return order


def check(plan_file):
    batches = {}
    with open(plan_file, encoding="utf-8") as f:
        for line in f:
            group, path = line.rstrip("\n").split("\t")
            if group != "-":
                batches.setdefault(group, []).append(path)
    faults = []
    for group, paths in batches.items():
        units = [unit(p) for p in paths]
        for k, u in enumerate(units):
            if any(lookup_directives(u) - lookup_directives(v) for v in units[k + 1:]):
                faults.append(f"  {u.path}: its using-directives reach a file after it that has others")
            for v in units[k + 1:]:
                names = clash(u, v)
                if names:
                    faults.append(f"  {u.path}\n  {v.path}\n    share: {', '.join(sorted(names))}")
    return faults


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "plan":
        order = plan(int(sys.argv[2]), sys.argv[4:])
        text = "".join(f"{g}\t{p}\n" for g, p in order)
        old = None
        if os.path.exists(sys.argv[3]):
            with open(sys.argv[3], encoding="utf-8") as f:
                old = f.read()
        if old != text:
            with open(sys.argv[3], "w", encoding="utf-8") as f:
                f.write(text)
        return 0
    if len(sys.argv) in (4, 6) and sys.argv[1] == "check":
        faults = check(sys.argv[2])
        if len(sys.argv) == 6:
            # The headers read count too: the check runs again when one of them changes.
            read = sorted(_units)
            with open(sys.argv[5], "w", encoding="utf-8") as f:
                f.write(sys.argv[4].replace(" ", "\\ ") + ": " +
                        " ".join(p.replace(" ", "\\ ") for p in read) + "\n")
        if faults:
            print("unity build: files of one batch now share file-local names (the batches are "
                  "planned anew at the next build; build again):\n" + "\n".join(faults),
                  file=sys.stderr)
            with open(sys.argv[3], "a", encoding="utf-8"):
                os.utime(sys.argv[3])
            return 1
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())

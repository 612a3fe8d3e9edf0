"""What the package test reads from a PE file by itself: the resources of its
.rsrc directory and the version resource (VS_VERSIONINFO) among them, as
Windows and Explorer read them, so that no outside module is needed.
"""
import struct

RT_VERSION = 16
RT_MANIFEST = 24


class PEError(Exception):
    pass


def _u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def _u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def resources(data):
    """The resources of the PE image DATA: a dict from (type, name, language)
    to the resource's bytes. Types and names are numbers, or strings where
    the directory names them."""
    if data[:2] != b"MZ":
        raise PEError("no MZ header")
    pe = _u32(data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise PEError("no PE signature")
    coff = pe + 4
    sections, optional_size = _u16(data, coff + 2), _u16(data, coff + 16)
    optional = coff + 20
    magic = _u16(data, optional)
    directories = optional + {0x10B: 96, 0x20B: 112}.get(magic, -1)
    if directories < optional:
        raise PEError("optional header of unknown kind 0x%x" % magic)
    if _u32(data, directories - 4) <= 2:
        raise PEError("no resource directory entry")
    rsrc_rva, rsrc_size = struct.unpack_from("<II", data, directories + 2 * 8)
    if not rsrc_rva:
        return {}
    table = [struct.unpack_from("<IIII", data, optional + optional_size + 40 * i + 8) for i in range(sections)]

    def offset(rva):
        for virtual_size, address, raw_size, raw in table:
            if address <= rva < address + max(virtual_size, raw_size):
                return raw + rva - address
        raise PEError("RVA 0x%x lies in no section" % rva)

    base = offset(rsrc_rva)

    def name_of(field):
        if field & 0x80000000:
            at = base + (field & 0x7FFFFFFF)
            return data[at + 2:at + 2 + 2 * _u16(data, at)].decode("utf-16-le")
        return field

    def walk(at, path):
        named, numbered = struct.unpack_from("<HH", data, at + 12)
        for i in range(named + numbered):
            field, target = struct.unpack_from("<II", data, at + 16 + 8 * i)
            key = path + (name_of(field),)
            if target & 0x80000000:
                yield from walk(base + (target & 0x7FFFFFFF), key)
            else:
                leaf_rva, size = struct.unpack_from("<II", data, base + target)
                start = offset(leaf_rva)
                yield key, data[start:start + size]

    found = {}
    for key, blob in walk(base, ()):
        if len(key) != 3:
            raise PEError("resource %r is not at the third level of the directory" % (key,))
        found[key] = blob
    return found


def _align4(n):
    return (n + 3) & ~3


def _node(blob, at):
    """One node of a version resource at AT: (key, value, children, end).
    A text value (wType 1) is decoded, without its closing NUL."""
    length, value_length, kind = struct.unpack_from("<HHH", blob, at)
    if length < 6 or at + length > len(blob):
        raise PEError("version node at %d has length %d" % (at, length))
    end = at + length
    key_end = at + 6
    while blob[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = blob[at + 6:key_end].decode("utf-16-le")
    start = _align4(key_end + 2)
    size = value_length * 2 if kind == 1 else value_length
    value = blob[start:start + size]
    if kind == 1:
        value = value.decode("utf-16-le").split("\0", 1)[0]
    children = []
    child = _align4(start + size)
    while child < end:
        node = _node(blob, child)
        children.append(node)
        child = _align4(node[3])
    return key, value, children, end


def version_info(blob):
    """The version resource BLOB read as Explorer shows it: a dict with
    'FileVersion' and 'ProductVersion' of the fixed part, as tuples of four
    numbers, 'Translation' as a list of (language, code page) pairs, and
    'strings', a dict from each string table's key ("040904b0") to its
    name-value pairs."""
    key, fixed, children, _ = _node(blob, 0)
    if key != "VS_VERSION_INFO":
        raise PEError("the version resource's key is %r" % key)
    if len(fixed) != 52 or _u32(fixed, 0) != 0xFEEF04BD:
        raise PEError("the version resource has no VS_FIXEDFILEINFO")
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", fixed, 8)

    def four(ms, ls):
        return ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF

    info = {"FileVersion": four(file_ms, file_ls), "ProductVersion": four(product_ms, product_ls),
            "Translation": [], "strings": {}}
    for name, _, blocks, _ in children:
        if name == "StringFileInfo":
            for table, _, pairs, _ in blocks:
                info["strings"][table] = {k: v for k, v, _, _ in pairs}
        elif name == "VarFileInfo":
            for var, value, _, _ in blocks:
                if var == "Translation":
                    info["Translation"] += [struct.unpack_from("<HH", value, i) for i in range(0, len(value), 4)]
    return info

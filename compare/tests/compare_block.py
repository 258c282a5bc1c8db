"""The "--param" block of the compare work mode, written as the viewer writes it: Base64 of a styled JSON
object of the eight members, signed over the paths (A-Z folded to lower case), the two view handles and
the time with the constant both sides share."""
import base64
import hashlib
import json

SIGN_KEY = "QzCadCmpParamSign2019Rv"
FIELDS = ("SrcCadFile1", "RealCadFile1", "SrcCadFile2", "RealCadFile2", "Cad1Wnd", "Cad2Wnd", "Time", "Sign")


def folded(path):
    return "".join(c.lower() if "A" <= c <= "Z" else c for c in path)


def sign(fields):
    text = "".join(folded(fields[k]) for k in FIELDS[:4])
    text += "%d%d%d" % (int(fields["Cad1Wnd"]), int(fields["Cad2Wnd"]), int(fields["Time"]))
    return hashlib.md5((text + SIGN_KEY).encode("utf-8")).hexdigest()


def fields_for(src1, real1, src2, real2, wnd1=4194310, wnd2=4194312, time=123456789):
    fields = {"SrcCadFile1": src1, "RealCadFile1": real1, "SrcCadFile2": src2, "RealCadFile2": real2,
              "Cad1Wnd": str(wnd1), "Cad2Wnd": str(wnd2), "Time": str(time)}
    fields["Sign"] = sign(fields)
    return fields


def encode(fields):
    """The value of --param for the fields as they stand (their Sign is not recomputed)."""
    text = json.dumps({k: fields[k] for k in FIELDS if k in fields}, indent=3, ensure_ascii=False) + "\n"
    return base64.b64encode(text.encode("utf-8")).decode("ascii")


def encode_text(text):
    return base64.b64encode(text.encode("utf-8")).decode("ascii")

//===- OctaveServerScript.cpp - The request loop run inside Octave --------===//
#include "automation/OctaveServerScript.h"

namespace zol::automation {

const char* const kServerScript = R"OCTAVE(function zolsim_serve (requestPath, replyPath)
  % Request loop of the host's automation server (see OctaveServerScript.h).
  fin = fopen (requestPath, 'r');
  fout = fopen (replyPath, 'w');
  more off;
  % The host removes this file's folder once the loop is ready.
  rmpath (fileparts (mfilename ('fullpath')));
  send_reply (fout, 0, 0, 0, 0, []);
  while true
    h = fread (fin, 8, 'double');
    if numel (h) < 8
      break;
    end
    switch h(1)
      case 1
        cmd = read_text (fin, h(2));
        try
          if strcmp (strtrim (cmd), 'version')
            text = version_text ();
          else
            evalin ('base', cmd);
            text = '';
          end
        catch err
          text = ['??? ' err.message];
        end
        fflush (stdout);
        fflush (stderr);
        bytes = uint8 (text);
        send_reply (fout, 0, numel (bytes), 0, 0, bytes);
      case 2
        name = read_text (fin, h(2));
        ws = read_text (fin, h(3));
        value = read_matrix (fin, h(4), h(5));
        if h(6)
          im = read_matrix (fin, h(4), h(5));
          if any (im(:) != 0)
            value = complex (value, im);
          end
        end
        try
          assign_variable (ws, name, value);
          send_reply (fout, 0, 0, 0, 0, []);
        catch err
          send_error (fout, err.message);
        end
      case 3
        name = read_text (fin, h(2));
        ws = read_text (fin, h(3));
        try
          value = fetch_variable (ws, name);
        catch err
          send_error (fout, err.message);
          continue;
        end
        if iscomplex (value)
          fwrite (fout, [0 rows(value) columns(value) 1], 'double');
          fwrite (fout, real (value), 'double');
          fwrite (fout, imag (value), 'double');
        else
          fwrite (fout, [0 rows(value) columns(value) 0], 'double');
          fwrite (fout, value, 'double');
        end
        fflush (fout);
      otherwise
        send_error (fout, sprintf ('unknown request %g', h(1)));
    end
  end
end

function send_reply (fout, status, a, b, c, payload)
  fwrite (fout, [status a b c], 'double');
  if ! isempty (payload)
    fwrite (fout, payload, 'uint8');
  end
  fflush (fout);
end

function send_error (fout, message)
  bytes = uint8 (message);
  send_reply (fout, 1, numel (bytes), 0, 0, bytes);
end

function t = read_text (fin, n)
  t = '';
  if n > 0
    t = fread (fin, [1 n], 'uint8=>char');
  end
end

function m = read_matrix (fin, r, c)
  if r * c > 0
    m = fread (fin, [r c], 'double');
  else
    m = zeros (r, c);
  end
end

function t = version_text ()
  v = sscanf (version (), '%d.%d.%d');
  v(end+1:3) = 0;
  t = sprintf ("ans =\n\n%d.%d.%d.0 (R%d)\n\n", v(1), v(2), v(3), v(1));
end

function check_name (name)
  if ! isvarname (name)
    error ('"%s" is not a valid variable name', name);
  end
end

function assign_variable (ws, name, value)
  check_name (name);
  switch ws
    case {'base', ''}
      assignin ('base', name, value);
    case 'global'
      eval (sprintf ('global %s; %s = value;', name, name));
    otherwise
      error ('unknown workspace "%s"', ws);
  end
end

function value = fetch_variable (ws, name)
  check_name (name);
  switch ws
    case {'base', ''}
      if ! evalin ('base', sprintf ('exist (''%s'', ''var'')', name))
        error ('''%s'' undefined', name);
      end
      value = evalin ('base', name);
    case 'global'
      if ! any (strcmp (name, who ('global')))
        error ('''%s'' undefined', name);
      end
      eval (sprintf ('global %s; value = %s;', name, name));
    otherwise
      error ('unknown workspace "%s"', ws);
  end
  if ! (isnumeric (value) || islogical (value) || ischar (value))
    error ('%s is a %s, not a numeric matrix', name, class (value));
  end
  if ndims (value) > 2
    error ('%s has %d dimensions; only matrices can be read', name, ndims (value));
  end
  value = double (full (value));
end
)OCTAVE";

}  // namespace zol::automation

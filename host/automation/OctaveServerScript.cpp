//===- OctaveServerScript.cpp - The request loop run inside Octave --------===//
#include "automation/OctaveServerScript.h"

namespace zol::automation {

const char* const kServerScript =
    R"OCTAVE(function zolsim_serve (requestPath, replyPath)
  % Request loop of the host's automation server (see OctaveServerScript.h).
  % Everything runs inline: a call of a user function costs more here than
  % most requests. The host checks names and workspaces before it sends
  % them.
  fin = fopen (requestPath, 'r');
  fout = fopen (replyPath, 'w');
  more off;
  % This file and its folder go at once (the host removes them too, once
  % the loop is ready).
  self = mfilename ('fullpath');
  rmpath (fileparts (self));
  unlink ([self '.m']);
  rmdir (fileparts (self));
  fwrite (fout, [0 0 0 0], 'double');
  fflush (fout);
  while true
    h = fread (fin, 8, 'double');
    if numel (h) < 8
      break;
    end
    op = h(1);
    gets = {};
    global_gets = false;
    if op == 2
      % Put: no reply unless it fails (the host reads a failure with its
      % next request).
      name = fread (fin, [1 h(2)], 'uint8=>char');
      if h(4) * h(5) > 0
        value = fread (fin, [h(4) h(5)], 'double');
        if h(6)
          im = fread (fin, [h(4) h(5)], 'double');
          if any (im(:) != 0)
            value = complex (value, im);
          end
        end
      else
        value = zeros (h(4), h(5));
      end
      try
        if h(3)
          eval (['global ' name '; ' name ' = value;']);
        else
          assignin ('base', name, value);
        end
      catch err
        bytes = uint8 (['could not store ' name ': ' err.message]);
        fwrite (fout, [2 numel(bytes) 0 0], 'double');
        fwrite (fout, bytes, 'uint8');
        fflush (fout);
      end
      continue;
    elseif op == 1 || op == 4
      % Execute, then the values of the names that follow the command;
      % 4: the version text.
      cmd = '';
      if h(2) > 0
        cmd = fread (fin, [1 h(2)], 'uint8=>char');
      end
      if h(4) == 1
        gets = {fread(fin, [1 h(3)], 'uint8=>char')};
      elseif h(4) > 1
        gets = regexp (fread (fin, [1 h(3)], 'uint8=>char'), ' ', 'split');
      end
      try
        if op == 4
          v = sscanf (version (), '%d.%d.%d');
          v(end+1:3) = 0;
          text = sprintf ("ans =\n\n%d.%d.%d.0 (R%d)\n\n", v(1), v(2), v(3), v(1));
        else
          evalin ('base', cmd);
          text = '';
        end
      catch err
        text = ['??? ' err.message];
      end
      fflush (stdout);
      if isempty (text)
        fwrite (fout, [0 0 0 0], 'double');
      else
        bytes = uint8 (text);
        fwrite (fout, [0 numel(bytes) 0 0], 'double');
        fwrite (fout, bytes, 'uint8');
      end
    elseif op == 3
      gets = {fread(fin, [1 h(2)], 'uint8=>char')};
      global_gets = h(3) != 0;
    end
    for k = 1:numel (gets)
      name = gets{k};
      try
        if global_gets
          if ! any (strcmp (name, who ('global')))
            error ('''%s'' undefined', name);
          end
          eval (['global ' name '; value = ' name ';']);
        else
          value = evalin ('base', name);
        end
        if ! isa (value, 'double') || issparse (value)
          if ! (isnumeric (value) || islogical (value) || ischar (value))
            error ('%s is a %s, not a numeric matrix', name, class (value));
          end
          value = double (full (value));
        end
        s = size (value);
        if numel (s) > 2
          error ('%s has %d dimensions; only matrices can be read', name, numel (s));
        end
      catch err
        bytes = uint8 (err.message);
        fwrite (fout, [1 numel(bytes) 0 0], 'double');
        fwrite (fout, bytes, 'uint8');
        continue;
      end
      if iscomplex (value)
        fwrite (fout, [0 s 1 real(value)(:)' imag(value)(:)'], 'double');
      else
        fwrite (fout, [0 s 0 value(:)'], 'double');
      end
    end
    fflush (fout);
  end
end
)OCTAVE";

}  // namespace zol::automation
